// The invert and grayscale kernels on vectors of pixels, chosen at run time for the
// processor. Each lane computes the integers InvertPixels and GrayscalePixels compute;
// their divisions are exact here as multiplies and shifts or single-precision quotients.
#include "colorfilters/grayscale.h"
#include "colorfilters/invert.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
// Inverts or grays whole vectors of pixels and leaves the remainder to the scalar kernels. Highway
// includes this source again for each processor target, so the path here must name this very file,
// and each pass puts the run functions into that target's own namespace. The section under
// HWY_ONCE is compiled a single time and holds the entry points that dispatch to the chosen
// target. Inside a run, channels are widened to 32 bits for the arithmetic and narrowed to 16 bits
// for storing.
#define HWY_TARGET_INCLUDE "colorfilters/point_kernels_vector.cpp"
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
using V16 = hn::Vec<D16>;

// Four channels of `lanes` pixels, widened to 32 bits.
struct Channels {
  V32 b, g, r, a;
};

HWY_INLINE Channels Load(const Pixel64* p) {
  const D32 d;
  const D16 d16;
  V16 b, g, r, a;
  // Deinterleaving relies on Pixel64 being four 16-bit values in the memory order blue, green,
  // red, alpha; the stores below rely on the same order.
  hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(p), b, g, r, a);
  return Channels{hn::PromoteTo(d, b), hn::PromoteTo(d, g), hn::PromoteTo(d, r),
                  hn::PromoteTo(d, a)};
}

// Demotion saturates where a scalar cast would wrap. Results must therefore already lie in
// 0..65535, where both agree.
HWY_INLINE V16 Narrow(V32 v) {
  const D16 d16;
  const hn::RebindToSigned<D32> di;
  return hn::DemoteTo(d16, hn::BitCast(di, v));
}

void InvertRun(const Pixel64* source, Pixel64* pixels, size_t count, bool preserve) {
  const D32 d;
  const D16 d16;
  const size_t lanes = hn::Lanes(d);
  const auto full = hn::Set(d, 65535u);
  const auto one = hn::Set(d, 1u);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const Channels s = Load(source + i);
    const Channels p = Load(pixels + i);
    const auto m = p.a;
    const auto keep = hn::Sub(full, m);
    // x / 65535 = (x + 1 + (x >> 16)) >> 16 for every x up to 65535 * 65535.
    const auto invert = [&](V32 c) {
      // The weights keep and m add up to 65535, so x is at most 65535 * 65535 and fits 32 bits.
      // Coverage 65535 gives the full inverse, coverage 0 the source channel unchanged. At the
      // maximum, x + 1 + (x >> 16) is 4294836225 + 1 + 65534 = 65535 * 65536, which still does not
      // overflow and shifts down to 65535.
      const auto x = hn::Add(hn::Mul(keep, c), hn::Mul(m, hn::Sub(full, c)));
      return Narrow(hn::ShiftRight<16>(hn::Add(hn::Add(x, one), hn::ShiftRight<16>(x))));
    };
    // Preserving keeps the coverage from pixels; otherwise the source's alpha is inverted and
    // blended like a colour.
    const V16 alpha = preserve ? Narrow(m) : invert(s.a);
    hn::StoreInterleaved4(invert(s.b), invert(s.g), invert(s.r), alpha, d16,
                          reinterpret_cast<uint16_t*>(pixels + i));
  }
  // Fewer than one vector of pixels is left here, possibly none.
  InvertPixels(source + i, pixels + i, count - i, preserve);
}

void GrayscaleRun(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend) {
  const D32 d;
  const D16 d16;
  const hn::Rebind<float, D32> df;
  const hn::RebindToSigned<D32> di;
  const size_t lanes = hn::Lanes(d);
  const auto third = hn::Set(df, 3.0f);
  const auto weight = hn::Set(d, blend);
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const Channels s = Load(source + i);
    const Channels p = Load(pixels + i);
    // The sum is below 2^18, so the single-precision quotient truncates to the integer
    // one.
    const auto sum = hn::Add(hn::Add(s.b, s.g), s.r);
    // A quotient lies at least a third below the next integer, while floats just under 65536 are
    // 1/256 apart, so rounding cannot lift it to that integer before the truncation.
    const auto gray = Narrow(
        hn::BitCast(d, hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, hn::BitCast(di, sum)), third))));
    // The second term adds 1 for coverage of 32768 and more, making up for dividing by 65536
    // instead of 65535: with blend 65535, full coverage gives 65534 + 1 = 65535. The product fits
    // 32 bits as long as blend is at most 65535.
    const auto alpha =
        Narrow(hn::Add(hn::ShiftRight<16>(hn::Mul(p.a, weight)), hn::ShiftRight<15>(p.a)));
    // Coverage 0 leaves the pixel as it is.
    const auto covered = hn::Ne(Narrow(p.a), hn::Zero(d16));
    hn::StoreInterleaved4(
        hn::IfThenElse(covered, gray, Narrow(p.b)), hn::IfThenElse(covered, gray, Narrow(p.g)),
        hn::IfThenElse(covered, gray, Narrow(p.r)), hn::IfThenElse(covered, alpha, Narrow(p.a)),
        d16, reinterpret_cast<uint16_t*>(pixels + i));
  }
  GrayscalePixels(source + i, pixels + i, count - i, blend);
}

// Requires coverage 65535 in each pixel: the run neither reads nor tests alpha, and takes the
// colours from the pixels it overwrites.
void GrayscaleCoveredRun(Pixel64* pixels, size_t count, uint32_t blend) {
  const D32 d;
  const D16 d16;
  const hn::Rebind<float, D32> df;
  const hn::RebindToSigned<D32> di;
  const size_t lanes = hn::Lanes(d);
  const auto third = hn::Set(df, 3.0f);
  // This is GrayscaleRun's alpha formula at full coverage, where p.a >> 15 is 1. A blend of 32768
  // gives 32767 + 1 = 32768.
  const auto alpha = hn::Set(d16, static_cast<uint16_t>(((65535u * blend) >> 16) + 1u));
  size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const Channels s = Load(pixels + i);
    const auto sum = hn::Add(hn::Add(s.b, s.g), s.r);
    const auto gray = Narrow(
        hn::BitCast(d, hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, hn::BitCast(di, sum)), third))));
    hn::StoreInterleaved4(gray, gray, gray, alpha, d16, reinterpret_cast<uint16_t*>(pixels + i));
  }
  GrayscaleCoveredPixels(pixels + i, count - i, blend);
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

// Highway sets HWY_ONCE in the last pass, when the runs exist for each enabled target; exporting
// in every pass would define the same names repeatedly.
KELV_VECTOR_EXPORT(InvertRun);
KELV_VECTOR_EXPORT(GrayscaleRun);
KELV_VECTOR_EXPORT(GrayscaleCoveredRun);

void InvertPixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, bool preserve) {
  KELV_VECTOR_DISPATCH(InvertRun)(source, pixels, count, preserve);
}

void GrayscalePixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend) {
  KELV_VECTOR_DISPATCH(GrayscaleRun)(source, pixels, count, blend);
}

void GrayscaleCoveredPixelsVector(Pixel64* pixels, size_t count, uint32_t blend) {
  KELV_VECTOR_DISPATCH(GrayscaleCoveredRun)(pixels, count, blend);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
