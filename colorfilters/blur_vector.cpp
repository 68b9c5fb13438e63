// The separable blur's two passes on vectors of columns, chosen at run time for the
// processor. Every lane computes exactly what the per-pixel passes in blur.cpp compute:
// the sums are the same integers, and each quotient is the exact truncated one.
#include "colorfilters/blur.h"

#if KELV_VECTOR_KERNELS

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/blur_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<uint32_t>;
using D8 = hn::Rebind<uint8_t, D32>;
using D16 = hn::Rebind<uint16_t, D32>;
using DI32 = hn::RebindToSigned<D32>;
using DHalf = hn::Half<DI32>;
using DF64 = hn::Rebind<double, DHalf>;
using V32 = hn::Vec<D32>;

// trunc(num * scale / den) for sums below 2^31 and den > 0. Both operands and the
// product with the scale are exact in a double, and a correctly rounded quotient of two
// integers below 2^53 never crosses the integer below the true quotient, so the
// truncation is the integer division's.
#if HWY_TARGET == HWY_SCALAR
HWY_INLINE V32 DivideTruncated(V32 num, V32 den, double scale) {
  const D32 d;
  const double q = static_cast<double>(hn::GetLane(num)) * scale / hn::GetLane(den);
  return hn::Set(d, static_cast<uint32_t>(q));
}
#else
HWY_INLINE V32 DivideTruncated(V32 num, V32 den, double scale) {
  const D32 d;
  const DI32 di;
  const DHalf dh;
  const DF64 df;
  const auto n = hn::BitCast(di, num);
  const auto m = hn::BitCast(di, den);
  const auto s = hn::Set(df, scale);
  const auto lo = hn::Div(hn::Mul(hn::PromoteTo(df, hn::LowerHalf(dh, n)), s),
                          hn::PromoteTo(df, hn::LowerHalf(dh, m)));
  const auto hi = hn::Div(hn::Mul(hn::PromoteTo(df, hn::UpperHalf(dh, n)), s),
                          hn::PromoteTo(df, hn::UpperHalf(dh, m)));
  return hn::BitCast(d, hn::Combine(di, hn::DemoteTo(dh, hi), hn::DemoteTo(dh, lo)));
}
#endif

// The five sums of one vector of columns over the kernel's taps. `planes` holds the
// blue, green, red and alpha planes `planeStep` bytes apart; tap j reads `tapStep * j`
// bytes further on.
struct Sums {
  V32 w, v, b, g, r;
};

HWY_INLINE Sums SumTaps(const uint8_t* planes, size_t planeStep, size_t tapStep, const uint32_t* k,
                        int32_t begin, int32_t end) {
  const D32 d;
  const D8 d8;
  // w = v / 255 for v up to 255 * 255, as a multiply and a shift.
  const auto reciprocal = hn::Set(d, 32897u);
  Sums s{hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d), hn::Zero(d)};
  for (int32_t j = begin; j < end; ++j) {
    const uint8_t* p = planes + tapStep * static_cast<size_t>(j);
    const auto v = hn::Mul(hn::Set(d, k[j]), hn::PromoteTo(d, hn::LoadU(d8, p + 3 * planeStep)));
    const auto w = hn::ShiftRight<23>(hn::Mul(v, reciprocal));
    s.v = hn::Add(s.v, v);
    s.w = hn::Add(s.w, w);
    s.b = hn::Add(s.b, hn::Mul(w, hn::PromoteTo(d, hn::LoadU(d8, p))));
    s.g = hn::Add(s.g, hn::Mul(w, hn::PromoteTo(d, hn::LoadU(d8, p + planeStep))));
    s.r = hn::Add(s.r, hn::Mul(w, hn::PromoteTo(d, hn::LoadU(d8, p + 2 * planeStep))));
  }
  return s;
}

void HorizontalRow(const Pixel32* in, uint8_t* out, size_t outPlaneStep, int32_t width,
                   const BlurKernel* kernel, uint8_t* scratch) {
  const D32 d;
  const D8 d8;
  const DI32 di;
  const size_t lanes = hn::Lanes(d);
  // The row's pixels as four planes, padded so that the last vector of columns reads
  // inside the scratch.
  const size_t count = static_cast<size_t>(width) + static_cast<size_t>(kernel->size) - 1;
  const size_t step = BlurScratchPlaneStep(width, *kernel);
  for (size_t i = 0; i < count; ++i) {
    scratch[i] = in[i].blue;
    scratch[step + i] = in[i].green;
    scratch[2 * step + i] = in[i].red;
    scratch[3 * step + i] = in[i].alpha;
  }
  const auto weightSum = hn::Set(d, kernel->weightSum);
  const auto one = hn::Set(d, 1u);
  for (size_t x = 0; x < static_cast<size_t>(width); x += lanes) {
    const Sums s = SumTaps(scratch + x, step, 1, kernel->weights.get(), kernel->first,
                           kernel->size - kernel->first);
    const auto empty = hn::Eq(s.w, hn::Zero(d));
    const auto den = hn::IfThenElse(empty, one, s.w);
    const auto store = [&](V32 q, size_t plane) {
      hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, hn::IfThenZeroElse(empty, q))), d8,
                 out + plane * outPlaneStep + x);
    };
    store(DivideTruncated(s.b, den, 1.0), 0);
    store(DivideTruncated(s.g, den, 1.0), 1);
    store(DivideTruncated(s.r, den, 1.0), 2);
    store(DivideTruncated(s.v, weightSum, 1.0), 3);
  }
}

// One covered pixel of the vertical pass, from its sums, as blur.cpp gives it.
Pixel64 FinishPixel(uint32_t w, uint32_t v, uint32_t b, uint32_t g, uint32_t r,
                    uint32_t weightSum) {
  if (w == 0) return Pixel64{0, 0, 0, 0};
  return Pixel64{static_cast<uint16_t>(b * 257u / w), static_cast<uint16_t>(g * 257u / w),
                 static_cast<uint16_t>(r * 257u / w), static_cast<uint16_t>(v * 257u / weightSum)};
}

void VerticalRow(const uint8_t* work, size_t planeStep, int32_t y, const Pixel32* source,
                 Pixel64* out, int32_t width, const BlurKernel* kernel) {
  const D32 d;
  const D16 d16;
  const D8 d8;
  const DI32 di;
  const size_t lanes = hn::Lanes(d);
  const size_t rowStep = 4 * planeStep;
  const uint8_t* top = work + static_cast<size_t>(y) * rowStep;
  const auto one = hn::Set(d, 1u);
  const auto expand = hn::Set(d16, static_cast<uint16_t>(257));
  const auto weightSum = hn::Set(d, kernel->weightSum);
  size_t x = 0;
  for (; x < static_cast<size_t>(width); x += lanes) {
    const Sums s = SumTaps(top + x, planeStep, rowStep, kernel->weights.get(), kernel->first,
                           kernel->size - kernel->first);
    if (x + lanes > static_cast<size_t>(width)) {
      // The last, partial vector of columns: finished pixel by pixel.
      HWY_ALIGN uint32_t sw[hn::MaxLanes(d)], sv[hn::MaxLanes(d)], sb[hn::MaxLanes(d)],
          sg[hn::MaxLanes(d)], sr[hn::MaxLanes(d)];
      hn::Store(s.w, d, sw);
      hn::Store(s.v, d, sv);
      hn::Store(s.b, d, sb);
      hn::Store(s.g, d, sg);
      hn::Store(s.r, d, sr);
      for (size_t i = 0; x + i < static_cast<size_t>(width); ++i) {
        Pixel64& p = out[x + i];
        if (p.alpha == 0) {
          const Pixel32& o = source[x + i];
          p = Pixel64{static_cast<uint16_t>(o.blue * 257u), static_cast<uint16_t>(o.green * 257u),
                      static_cast<uint16_t>(o.red * 257u), static_cast<uint16_t>(o.alpha * 257u)};
        } else {
          p = FinishPixel(sw[i], sv[i], sb[i], sg[i], sr[i], kernel->weightSum);
        }
      }
      break;
    }
    const auto empty = hn::Eq(s.w, hn::Zero(d));
    const auto den = hn::IfThenElse(empty, one, s.w);
    const auto narrow = [&](V32 q) {
      return hn::DemoteTo(d16, hn::BitCast(di, hn::IfThenZeroElse(empty, q)));
    };
    const auto blue = narrow(DivideTruncated(s.b, den, 257.0));
    const auto green = narrow(DivideTruncated(s.g, den, 257.0));
    const auto red = narrow(DivideTruncated(s.r, den, 257.0));
    const auto alpha = narrow(DivideTruncated(s.v, weightSum, 257.0));
    uint16_t* o = reinterpret_cast<uint16_t*>(out + x);
    hn::Vec<D16> cb, cg, cr, coverage;
    hn::LoadInterleaved4(d16, o, cb, cg, cr, coverage);
    hn::Vec<D8> ob, og, orr, oa;
    hn::LoadInterleaved4(d8, reinterpret_cast<const uint8_t*>(source + x), ob, og, orr, oa);
    // Coverage 0 keeps the unblurred source, 8 bits expanded to 16.
    const auto covered = hn::Ne(coverage, hn::Zero(d16));
    const auto pick = [&](hn::Vec<D16> blurred, hn::Vec<D8> own) {
      return hn::IfThenElse(covered, blurred, hn::Mul(hn::PromoteTo(d16, own), expand));
    };
    hn::StoreInterleaved4(pick(blue, ob), pick(green, og), pick(red, orr), pick(alpha, oa), d16, o);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(HorizontalRow);
KELV_VECTOR_EXPORT(VerticalRow);

void BlurRowHorizontallyToPlanes(const Pixel32* in, uint8_t* out, size_t planeStep, int32_t width,
                                 const BlurKernel& kernel, uint8_t* scratch) {
  KELV_VECTOR_DISPATCH(HorizontalRow)(in, out, planeStep, width, &kernel, scratch);
}

void BlurRowVerticallyFromPlanes(const uint8_t* work, size_t planeStep, int32_t y,
                                 const Pixel32* source, Pixel64* out, int32_t width,
                                 const BlurKernel& kernel) {
  KELV_VECTOR_DISPATCH(VerticalRow)(work, planeStep, y, source, out, width, &kernel);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
