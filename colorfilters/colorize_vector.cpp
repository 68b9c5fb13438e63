// The colorize kernels on vectors of pixels, chosen at run time for the processor. Each
// lane computes the integers TintChannel computes: both sides of mid lightness, the
// one that applies chosen per lane, and every division by 65535 exact as a multiply-free
// shift sum (the numerators stay within 65535 * 65535).
#include "colorfilters/colorize.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/colorize_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D32 = hn::ScalableTag<uint32_t>;
using D16 = hn::Rebind<uint16_t, D32>;
using V32 = hn::Vec<D32>;

// x / 65535 = (x + 1 + (x >> 16)) >> 16 for every x up to 65535 * 65535.
HWY_INLINE V32 Divide65535(V32 x) {
  const D32 d;
  return hn::ShiftRight<16>(hn::Add(hn::Add(x, hn::Set(d, 1u)), hn::ShiftRight<16>(x)));
}

HWY_INLINE hn::Vec<D16> Narrow(V32 v) {
  const D16 d16;
  const hn::RebindToSigned<D32> di;
  return hn::DemoteTo(d16, hn::BitCast(di, v));
}

// covered: the source is in `pixels` and every coverage is 65535 (alpha becomes 65535);
// otherwise alpha keeps the region pixel's.
template <bool covered>
void TintRun(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint) {
  const D32 d;
  const D16 d16;
  const hn::Rebind<float, D32> df;
  const hn::RebindToSigned<D32> di;
  const size_t lanes = hn::Lanes(d);
  const auto full = hn::Set(d, 65535u);
  const auto a = hn::Set(d, tint.blend);
  const auto keep = hn::Set(d, 65535u - tint.blend);
  const auto third = hn::Set(df, 3.0f);
  const auto tintRed = hn::Set(d, tint.red);
  const auto tintGreen = hn::Set(d, tint.green);
  const auto tintBlue = hn::Set(d, tint.blue);
  const auto opaque = hn::Set(d16, uint16_t{65535});
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    hn::Vec<D16> b16, g16, r16, a16;
    hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(source + i), b16, g16, r16, a16);
    hn::Vec<D16> alpha = opaque;
    if (!covered) {
      hn::Vec<D16> pb, pg, pr;
      hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(pixels + i), pb, pg, pr, alpha);
    }
    const V32 b = hn::PromoteTo(d, b16), g = hn::PromoteTo(d, g16), r = hn::PromoteTo(d, r16);
    // Twice the sum is below 2^19, so the single-precision quotient truncates to the
    // integer one.
    const auto twice = hn::ShiftLeft<1>(hn::Add(hn::Add(b, g), r));
    const auto l = hn::BitCast(
        d, hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, hn::BitCast(di, twice)), third)));
    const auto dark = hn::RebindMask(d, hn::Lt(hn::BitCast(di, l), hn::Set(di, 65536)));
    const auto w = hn::Sub(hn::Set(d, 131071u), l);
    const auto channel = [&](V32 s, V32 t) {
      // The side that does not apply may wrap around; it is not chosen.
      const auto multiplied = Divide65535(hn::Mul(t, l));
      const auto screened = hn::Sub(full, Divide65535(hn::Mul(hn::Sub(full, t), w)));
      const auto v = hn::IfThenElse(dark, multiplied, screened);
      return Narrow(Divide65535(hn::Add(hn::Mul(v, a), hn::Mul(s, keep))));
    };
    hn::StoreInterleaved4(channel(b, tintBlue), channel(g, tintGreen), channel(r, tintRed), alpha,
                          d16, reinterpret_cast<uint16_t*>(pixels + i));
  }
  if (covered) {
    ColorizeCoveredPixels(pixels + i, count - i, tint);
  } else {
    ColorizePixels(source + i, pixels + i, count - i, tint);
  }
}

void ColorizeRun(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint) {
  if (tint.blend == 0) {
    ColorizePixels(source, pixels, count, tint);
    return;
  }
  TintRun<false>(source, pixels, count, tint);
}

void ColorizeCoveredRun(Pixel64* pixels, size_t count, ColorizeTint tint) {
  if (tint.blend == 0) return;
  TintRun<true>(pixels, pixels, count, tint);
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(ColorizeRun);
KELV_VECTOR_EXPORT(ColorizeCoveredRun);

void ColorizePixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint) {
  KELV_VECTOR_DISPATCH(ColorizeRun)(source, pixels, count, tint);
}

void ColorizeCoveredPixelsVector(Pixel64* pixels, size_t count, ColorizeTint tint) {
  KELV_VECTOR_DISPATCH(ColorizeCoveredRun)(pixels, count, tint);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
