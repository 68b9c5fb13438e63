// The resampler's row loop on vectors of output pixels, chosen at run time for the
// processor. Each 64-bit lane holds one output pixel: its 32.32 source position, its
// four samples gathered from the fetch area, and the integer weights and quotients of
// Bilinear, every product of 32-bit values taken whole into 64 bits. A vector whose
// pixels do not all read their samples straight from the fetch area goes pixel by pixel.
#include "colorfilters/resample_row.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/resample_row_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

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

void ResampleRowRun(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX, uint64_t stepY,
                    int64_t outX, int64_t outY, Pixel64* out, size_t count) {
#if HWY_TARGET == HWY_SCALAR
  ResampleRow(s, x, y, stepX, stepY, outX, outY, out, count);
#else
  const D64 d;
  const hn::RebindToSigned<D64> di;
  const size_t lanes = hn::Lanes(d);
  if (s.direct.empty() || count < lanes) {
    ResampleRow(s, x, y, stepX, stepY, outX, outY, out, count);
    return;
  }
  // Positions relative to the direct rectangle's corner: a lane is direct when the whole
  // parts are below its width and height (negative ones wrap to large unsigned values).
  const uint64_t cornerX = static_cast<uint64_t>(s.direct.left) << 32;
  const uint64_t cornerY = static_cast<uint64_t>(s.direct.top) << 32;
  const auto directWidth = hn::Set(di, s.direct.right - s.direct.left);
  const auto directHeight = hn::Set(di, s.direct.bottom - s.direct.top);
  const auto offsetX = hn::Set(d, static_cast<uint64_t>(s.direct.left - s.left));
  const auto offsetY = hn::Set(d, static_cast<uint64_t>(s.direct.top - s.top));
  const auto stride = hn::Set(d, static_cast<uint64_t>(s.width));
  const auto fractionMask = hn::Set(d, 0x7FFFu);
  const auto whole = hn::Set(d, 32768u);
  const auto one = hn::Set(d, 1u);
  const auto sourceWidth = hn::Set(di, s.width);
  const uint64_t* table = kWeightReciprocals.m;
  const uint64_t* source = reinterpret_cast<const uint64_t*>(s.pixels);

  HWY_ALIGN uint64_t startX[HWY_MAX_BYTES / sizeof(uint64_t)];
  HWY_ALIGN uint64_t startY[HWY_MAX_BYTES / sizeof(uint64_t)];
  for (size_t k = 0; k < lanes; ++k) {
    startX[k] = x - cornerX + k * stepX;
    startY[k] = y - cornerY + k * stepY;
  }
  auto px = hn::Load(d, startX);
  auto py = hn::Load(d, startY);
  const auto vectorStepX = hn::Set(d, lanes * stepX);
  const auto vectorStepY = hn::Set(d, lanes * stepY);

  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const auto ix = hn::ShiftRight<32>(px);
    const auto iy = hn::ShiftRight<32>(py);
    const auto direct = hn::And(hn::Lt(hn::BitCast(di, ix), directWidth),
                                hn::Lt(hn::BitCast(di, iy), directHeight));
    if (!hn::AllTrue(di, direct)) {
      ResampleRow(s, x + i * stepX, y + i * stepY, stepX, stepY, outX + static_cast<int64_t>(i),
                  outY, out + i, lanes);
    } else {
      const auto fx = hn::And(hn::ShiftRight<17>(px), fractionMask);
      const auto fy = hn::And(hn::ShiftRight<17>(py), fractionMask);
      const auto gx = hn::Sub(whole, fx);
      const auto gy = hn::Sub(whole, fy);
      const auto index =
          hn::BitCast(di, hn::Add(Mul(hn::Add(iy, offsetY), stride), hn::Add(ix, offsetX)));
      const Channels a = Split(hn::GatherIndex(d, source, index));
      const Channels b = Split(hn::GatherIndex(d, source, hn::Add(index, hn::BitCast(di, one))));
      const auto below = hn::Add(index, sourceWidth);
      const Channels c = Split(hn::GatherIndex(d, source, below));
      const Channels e = Split(hn::GatherIndex(d, source, hn::Add(below, hn::BitCast(di, one))));

      const auto wa = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(a.a, gx)), gy));
      const auto wb = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(b.a, fx)), gy));
      const auto wc = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(c.a, gx)), fy));
      const auto wd = hn::ShiftRight<23>(Mul(hn::ShiftRight<15>(Mul(e.a, fx)), fy));
      const auto total = hn::Add(hn::Add(wa, wb), hn::Add(wc, wd));
      const auto reciprocal = hn::GatherIndex(d, table, hn::BitCast(di, total));
      const auto reciprocalHigh = hn::ShiftRight<32>(reciprocal);
      // n * m as n * (m mod 2^32) + (n * (m >> 32)) << 32: n is below 2^26 and m >> 32
      // at most 64, so neither part overflows and neither does their sum.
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
      const auto alpha = hn::ShiftRight<15>(
          hn::Add(Mul(hn::ShiftRight<15>(hn::Add(Mul(a.a, gx), Mul(b.a, fx))), gy),
                  Mul(hn::ShiftRight<15>(hn::Add(Mul(c.a, gx), Mul(e.a, fx))), fy)));
      const auto pixel = hn::Or(hn::Or(blue, hn::ShiftLeft<16>(green)),
                                hn::Or(hn::ShiftLeft<32>(red), hn::ShiftLeft<48>(alpha)));
      // No weight at all gives a transparent black pixel, alpha included.
      const auto none = hn::RebindMask(d, hn::Eq(hn::BitCast(di, total), hn::Zero(di)));
      hn::StoreU(hn::IfThenZeroElse(none, pixel), d, reinterpret_cast<uint64_t*>(out + i));
    }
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

HWY_EXPORT(ResampleRowRun);

void ResampleRowVector(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX,
                       uint64_t stepY, int64_t outX, int64_t outY, Pixel64* out, size_t count) {
  HWY_DYNAMIC_DISPATCH(ResampleRowRun)(s, x, y, stepX, stepY, outX, outY, out, count);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
