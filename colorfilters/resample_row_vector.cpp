// The resampler's row loop on vectors of output pixels, chosen at run time for the
// processor. Each 64-bit lane holds one output pixel: its 32.32 source position, its
// four samples gathered from the fetch area (or the fill, or wrapped into the bounds),
// and the integer weights and quotients of Bilinear, every product of 32-bit values
// taken whole into 64 bits.
#include "colorfilters/resample_row.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/resample_row_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
using D64 = hn::ScalableTag<uint64_t>;
using V64 = hn::Vec<D64>;

// The product of the low 32 bits of a and b.
HWY_INLINE V64 Mul(V64 a, V64 b) {
  const hn::Repartition<uint32_t, D64> d32;
  return hn::MulEven(hn::BitCast(d32, a), hn::BitCast(d32, b));
}

// The four channels of gathered pixels, each in the low bits of its lane.
struct Channels {
  V64 b, g, r, a;
};

HWY_INLINE Channels Split(V64 p) {
  const D64 d;
  const auto low = hn::Set(d, 0xFFFFu);
  return Channels{hn::And(p, low), hn::And(hn::ShiftRight<16>(p), low),
                  hn::And(hn::ShiftRight<32>(p), low), hn::ShiftRight<48>(p)};
}
#endif

#if HWY_TARGET != HWY_SCALAR
// Bilinear on the four gathered samples of each lane and its 15-bit fractions.
HWY_INLINE V64 BilinearLanes(V64 pa, V64 pb, V64 pc, V64 pd, V64 fx, V64 fy) {
  const D64 d;
  const hn::RebindToSigned<D64> di;
  const auto whole = hn::Set(d, 32768u);
  const auto gx = hn::Sub(whole, fx);
  const auto gy = hn::Sub(whole, fy);
  const Channels a = Split(pa), b = Split(pb), c = Split(pc), e = Split(pd);
  const auto wa = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(a.a, gx)), gy));
  const auto wb = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(b.a, fx)), gy));
  const auto wc = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(c.a, gx)), fy));
  const auto wd = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(e.a, fx)), fy));
  const auto total = hn::Add(hn::Add(wa, wb), hn::Add(wc, wd));
  const auto reciprocal = hn::GatherIndex(d, kWeightReciprocals.m, hn::BitCast(di, total));
  const auto reciprocalHigh = hn::ShiftRight<32>(reciprocal);
  // n * m as n * (m mod 2^32) + (n * (m >> 32)) << 32: n is below 2^26 and m >> 32 at
  // most 64, so neither part overflows and neither does their sum.
  const auto divide = [&](V64 n) {
    return hn::ShiftRight<38>(
        hn::Add(Mul(n, reciprocal), hn::ShiftLeft<32>(Mul(n, reciprocalHigh))));
  };
  const auto weigh = [&](V64 va, V64 vb, V64 vc, V64 vd) {
    return hn::Add(hn::Add(Mul(wa, va), Mul(wb, vb)), hn::Add(Mul(wc, vc), Mul(wd, vd)));
  };
  const auto blue = divide(weigh(a.b, b.b, c.b, e.b));
  const auto green = divide(weigh(a.g, b.g, c.g, e.g));
  const auto red = divide(weigh(a.r, b.r, c.r, e.r));
  const auto alpha =
      hn::ShiftRight<15>(hn::Add(Mul(hn::ShiftRight<15>(hn::Add(Mul(a.a, gx), Mul(b.a, fx))), gy),
                                 Mul(hn::ShiftRight<15>(hn::Add(Mul(c.a, gx), Mul(e.a, fx))), fy)));
  const auto pixel = hn::Or(hn::Or(blue, hn::ShiftLeft<16>(green)),
                            hn::Or(hn::ShiftLeft<32>(red), hn::ShiftLeft<48>(alpha)));
  // No weight at all gives a transparent black pixel, alpha included.
  return hn::IfThenZeroElse(hn::Eq(total, hn::Zero(d)), pixel);
}

// origin + ((v - origin) mod extent), taken non-negative, for whole coordinates below
// 2^33 in size: the quotient of two such integers as a double is never rounded across a
// whole number, so its floor is the integer quotient's and the remainder is exact.
HWY_INLINE hn::Vec<hn::RebindToSigned<D64>> Wrap(hn::Vec<hn::RebindToSigned<D64>> v, int64_t origin,
                                                 int64_t extent) {
  const hn::RebindToSigned<D64> di;
  const hn::Rebind<double, D64> df;
  const auto offset = hn::ConvertTo(df, hn::Sub(v, hn::Set(di, origin)));
  const auto size = hn::Set(df, static_cast<double>(extent));
  const auto quotient = hn::Floor(hn::Div(offset, size));
  const auto remainder = hn::NegMulAdd(quotient, size, offset);
  return hn::Add(hn::ConvertTo(di, remainder), hn::Set(di, origin));
}
#endif

void ResampleRowRun(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX, uint64_t stepY,
                    int64_t outX, int64_t outY, Pixel64* out, size_t count) {
#if HWY_TARGET == HWY_SCALAR
  ResampleRow(s, x, y, stepX, stepY, outX, outY, out, count);
#else
  const D64 d;
  const hn::RebindToSigned<D64> di;
  const size_t lanes = hn::Lanes(d);
  if (count < lanes) {
    ResampleRow(s, x, y, stepX, stepY, outX, outY, out, count);
    return;
  }
  // Whole parts are compared as their offsets from a rectangle's corner taken modulo
  // 2^32: positions are within 2^31 of zero and corners within the picture, so an
  // offset below the rectangle's size means the coordinate is inside.
  const auto low32 = hn::Set(di, 0xFFFFFFFF);
  const auto offsetIn = [&](hn::Vec<decltype(di)> v, int64_t corner) {
    return hn::And(hn::Sub(v, hn::Set(di, corner)), low32);
  };
  const bool anyDirect = !s.direct.empty();
  const auto directWidth = hn::Set(di, s.direct.right - s.direct.left);
  const auto directHeight = hn::Set(di, s.direct.bottom - s.direct.top);
  // The box with its right and bottom edges; nothing when it is empty.
  const auto boxWidth = hn::Set(di, s.box.empty() ? 0 : s.box.right - s.box.left + 1);
  const auto boxHeight = hn::Set(di, s.box.empty() ? 0 : s.box.bottom - s.box.top + 1);
  const auto stride = hn::Set(di, s.width);
  const auto one = hn::Set(di, 1);
  const auto fractionMask = hn::Set(d, 0x7FFFu);
  uint64_t fillBits = 0;
  hwy::CopyBytes<sizeof fillBits>(&s.fill, &fillBits);
  const auto fill = hn::Set(d, fillBits);
  const uint64_t* source = reinterpret_cast<const uint64_t*>(s.pixels);
  // Where the pixel at the output position sits in the fetch area (mode 1).
  const bool keep = !s.wrap && s.fillMode == kFillKeep;
  const uint64_t* kept = keep ? source + (outY - s.top) * s.width + (outX - s.left) : source;

  HWY_ALIGN uint64_t startX[HWY_MAX_BYTES / sizeof(uint64_t)];
  HWY_ALIGN uint64_t startY[HWY_MAX_BYTES / sizeof(uint64_t)];
  for (size_t k = 0; k < lanes; ++k) {
    startX[k] = x + k * stepX;
    startY[k] = y + k * stepY;
  }
  auto px = hn::Load(d, startX);
  auto py = hn::Load(d, startY);
  const auto vectorStepX = hn::Set(d, lanes * stepX);
  const auto vectorStepY = hn::Set(d, lanes * stepY);

  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto x0 = hn::ShiftRight<32>(hn::BitCast(di, px));
    const auto y0 = hn::ShiftRight<32>(hn::BitCast(di, py));
    const auto fx = hn::And(hn::ShiftRight<17>(px), fractionMask);
    const auto fy = hn::And(hn::ShiftRight<17>(py), fractionMask);
    const auto direct = hn::And(hn::Lt(offsetIn(x0, s.direct.left), directWidth),
                                hn::Lt(offsetIn(y0, s.direct.top), directHeight));
    V64 pixel;
    if (anyDirect && hn::AllTrue(di, direct)) {
      const auto index = hn::Add(
          hn::BitCast(di,
                      Mul(hn::BitCast(d, hn::Sub(y0, hn::Set(di, s.top))), hn::BitCast(d, stride))),
          hn::Sub(x0, hn::Set(di, s.left)));
      const auto below = hn::Add(index, stride);
      pixel = BilinearLanes(hn::GatherIndex(d, source, index),
                            hn::GatherIndex(d, source, hn::Add(index, one)),
                            hn::GatherIndex(d, source, below),
                            hn::GatherIndex(d, source, hn::Add(below, one)), fx, fy);
    } else {
      auto x1 = hn::Add(x0, one);
      auto y1 = hn::Add(y0, one);
      auto sx0 = x0, sy0 = y0;
      auto validX0 = hn::Lt(offsetIn(x0, s.box.left), boxWidth);
      auto validX1 = hn::Lt(offsetIn(x1, s.box.left), boxWidth);
      auto validY0 = hn::Lt(offsetIn(y0, s.box.top), boxHeight);
      auto validY1 = hn::Lt(offsetIn(y1, s.box.top), boxHeight);
      if (s.wrap) {
        const int64_t boundsWidth = s.bounds.right - s.bounds.left;
        const int64_t boundsHeight = s.bounds.bottom - s.bounds.top;
        sx0 = Wrap(x0, s.bounds.left, boundsWidth);
        sy0 = Wrap(y0, s.bounds.top, boundsHeight);
        x1 = Wrap(x1, s.bounds.left, boundsWidth);
        y1 = Wrap(y1, s.bounds.top, boundsHeight);
        validX0 = validX1 = validY0 = validY1 = hn::FirstN(di, lanes);
      }
      const auto row0 = hn::BitCast(
          di, Mul(hn::BitCast(d, hn::Sub(sy0, hn::Set(di, s.top))), hn::BitCast(d, stride)));
      const auto row1 = hn::BitCast(
          di, Mul(hn::BitCast(d, hn::Sub(y1, hn::Set(di, s.top))), hn::BitCast(d, stride)));
      const auto column0 = hn::Sub(sx0, hn::Set(di, s.left));
      const auto column1 = hn::Sub(x1, hn::Set(di, s.left));
      const V64 other = keep ? hn::LoadU(d, kept + i) : fill;
      // A sample outside the box takes the fill; its index is never read.
      const auto sample = [&](decltype(validX0) valid, hn::Vec<decltype(di)> index) {
        return hn::IfThenElse(hn::RebindMask(d, valid),
                              hn::GatherIndex(d, source, hn::IfThenElseZero(valid, index)), other);
      };
      pixel = BilinearLanes(sample(hn::And(validX0, validY0), hn::Add(row0, column0)),
                            sample(hn::And(validX1, validY0), hn::Add(row0, column1)),
                            sample(hn::And(validX0, validY1), hn::Add(row1, column0)),
                            sample(hn::And(validX1, validY1), hn::Add(row1, column1)), fx, fy);
    }
    hn::StoreU(pixel, d, reinterpret_cast<uint64_t*>(out + i));
    px = hn::Add(px, vectorStepX);
    py = hn::Add(py, vectorStepY);
  }
  ResampleRow(s, x + i * stepX, y + i * stepY, stepX, stepY, outX + static_cast<int64_t>(i), outY,
              out + i, count - i);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(ResampleRowRun);

void ResampleRowVector(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX,
                       uint64_t stepY, int64_t outX, int64_t outY, Pixel64* out, size_t count) {
  KELV_VECTOR_DISPATCH(ResampleRowRun)(s, x, y, stepX, stepY, outX, outY, out, count);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
