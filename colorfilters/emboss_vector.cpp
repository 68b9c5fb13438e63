// The emboss kernel on vectors of pixels, chosen at run time for the processor: each
// lane takes the single-precision product, clamps and truncation of EmbossPixels.
#include "colorfilters/emboss.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/emboss_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void EmbossRows(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                const EmbossParameters* parameters) {
  using DF = hn::ScalableTag<float>;
  using DI = hn::RebindToSigned<DF>;
  using DU = hn::RebindToUnsigned<DF>;
  using D16 = hn::Rebind<uint16_t, DF>;
  const DF df;
  const DI di;
  const DU du;
  const D16 d16;
  const size_t lanes = hn::Lanes(df);
  const size_t stride = static_cast<size_t>(width) + 2;
  const auto strength = hn::Set(df, parameters->strength);
  const auto low = hn::Set(df, -65536.0f), high = hn::Set(df, 65536.0f);
  const auto middle = hn::Set(di, 32767);
  const auto blend = hn::Set(du, parameters->blend);
  // trunc(s * difference) + 32767, the product clamped to +-65536 first.
  const auto relief = [&](hn::Vec<DI> difference) {
    const auto scaled =
        hn::Min(hn::Max(hn::Mul(strength, hn::ConvertTo(df, difference)), low), high);
    return hn::DemoteTo(d16, hn::Add(hn::ConvertTo(di, scaled), middle));
  };
  const auto widen = [&](hn::Vec<D16> c) { return hn::BitCast(di, hn::PromoteTo(du, c)); };
  for (int32_t y = 0; y < height; ++y) {
    const Pixel64* row = source + (static_cast<size_t>(y) + 1) * stride + 1;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    size_t x = 0;
    for (; x + lanes <= static_cast<size_t>(width); x += lanes) {
      hn::Vec<D16> cb, cg, cr, ca, rb, rg, rr, ra, pb, pg, pr, pa;
      hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(row + x), cb, cg, cr, ca);
      hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(row + x + 1), rb, rg, rr, ra);
      uint16_t* o = reinterpret_cast<uint16_t*>(out + x);
      hn::LoadInterleaved4(d16, o, pb, pg, pr, pa);
      hn::Vec<D16> blue, green, red;
      if (parameters->grayscale) {
        const auto sum = [&](hn::Vec<D16> b, hn::Vec<D16> g, hn::Vec<D16> r) {
          return hn::Add(hn::Add(widen(b), widen(g)), widen(r));
        };
        blue = green = red = relief(hn::Sub(sum(cb, cg, cr), sum(rb, rg, rr)));
      } else {
        blue = relief(hn::Sub(widen(cb), widen(rb)));
        green = relief(hn::Sub(widen(cg), widen(rg)));
        red = relief(hn::Sub(widen(cr), widen(rr)));
      }
      const auto m = hn::PromoteTo(du, pa);
      const auto alpha = hn::DemoteTo(
          d16,
          hn::BitCast(di, hn::Add(hn::ShiftRight<16>(hn::Mul(m, blend)), hn::ShiftRight<15>(m))));
      // Coverage 0 leaves the pixel as it is.
      const auto covered = hn::Ne(pa, hn::Zero(d16));
      hn::StoreInterleaved4(hn::IfThenElse(covered, blue, pb), hn::IfThenElse(covered, green, pg),
                            hn::IfThenElse(covered, red, pr), hn::IfThenElse(covered, alpha, pa),
                            d16, o);
    }
    // The columns after the last whole vector, pixel by pixel: the per-pixel kernel over
    // a one-row, narrower picture that starts at column x.
    if (x < static_cast<size_t>(width)) {
      const int32_t rest = width - static_cast<int32_t>(x);
      std::vector<Pixel64> strip(static_cast<size_t>(rest + 2) * 3);
      std::copy(row + x - 1, row + width + 1, strip.begin() + (rest + 2));
      EmbossPixels(strip.data(), out + x, rest, 1, *parameters);
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(EmbossRows);

void EmbossPixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                        EmbossParameters parameters) {
  // A strength that is not a finite number takes the per-pixel kernel's own path.
  if (!std::isfinite(parameters.strength))
    return EmbossPixels(source, pixels, width, height, parameters);
  KELV_VECTOR_DISPATCH(EmbossRows)(source, pixels, width, height, &parameters);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
