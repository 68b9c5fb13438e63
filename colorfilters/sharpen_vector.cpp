// The sharpen kernel on vectors of pixels, chosen at run time for the processor. Each
// lane takes the single-precision products and sums of SharpenPixels in the same order
// (this file is compiled without contracting them into fused multiply-adds), so every
// channel comes out as it does there.
#include "colorfilters/sharpen.h"

#if KELV_VECTOR_KERNELS

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "colorfilters/sharpen_vector.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "colorfilters/vector_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace kelv {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void SharpenRowsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                       const SharpenKernel* kernel) {
  using DF = hn::ScalableTag<float>;
  using D32 = hn::RebindToSigned<DF>;
  using D16 = hn::Rebind<uint16_t, DF>;
  const DF df;
  const D32 d32;
  const D16 d16;
  const size_t lanes = hn::Lanes(df);
  const size_t stride = static_cast<size_t>(width) + 2;
  size_t offsets[9];
  float weights[9];
  int taps = 0;
  for (int i = 0; i < 9; ++i) {
    if (kernel->weights[i] != 0.0f) {
      offsets[taps] = static_cast<size_t>(i / 3) * stride + i % 3;
      weights[taps++] = kernel->weights[i];
    }
  }
  const auto scale = hn::Set(df, kernel->scale);
  const auto offset = hn::Set(df, kernel->offset);
  const auto top = hn::Set(df, 65535.0f);
  const auto zero = hn::Zero(df);
  // trunc(value) clamped to a channel, as SharpenPixels gives it for finite values.
  const auto channel = [&](hn::Vec<DF> sum) {
    const auto v = hn::Min(hn::Max(hn::Add(hn::Mul(sum, scale), offset), zero), top);
    return hn::DemoteTo(d16, hn::ConvertTo(d32, v));
  };
  for (int32_t y = 0; y < height; ++y) {
    const Pixel64* corner = source + static_cast<size_t>(y) * stride;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    size_t x = 0;
    for (; x + lanes <= static_cast<size_t>(width); x += lanes) {
      auto red = zero, green = zero, blue = zero;
      for (int t = 0; t < taps; ++t) {
        hn::Vec<D16> b, g, r, a;
        hn::LoadInterleaved4(d16, reinterpret_cast<const uint16_t*>(corner + x + offsets[t]), b, g,
                             r, a);
        const auto w = hn::Set(df, weights[t]);
        const auto toFloat = [&](hn::Vec<D16> c) {
          return hn::ConvertTo(df, hn::BitCast(d32, hn::PromoteTo(hn::Rebind<uint32_t, DF>(), c)));
        };
        red = hn::Add(red, hn::Mul(w, toFloat(r)));
        green = hn::Add(green, hn::Mul(w, toFloat(g)));
        blue = hn::Add(blue, hn::Mul(w, toFloat(b)));
      }
      uint16_t* o = reinterpret_cast<uint16_t*>(out + x);
      hn::Vec<D16> ob, og, orr, oa;
      hn::LoadInterleaved4(d16, o, ob, og, orr, oa);
      hn::StoreInterleaved4(channel(blue), channel(green), channel(red), oa, d16, o);
    }
    // The columns after the last whole vector, pixel by pixel.
    if (x < static_cast<size_t>(width)) {
      const int32_t done = static_cast<int32_t>(x);
      for (int32_t column = done; column < width; ++column) {
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        for (int t = 0; t < taps; ++t) {
          const Pixel64& s = corner[column + offsets[t]];
          red += weights[t] * static_cast<float>(s.red);
          green += weights[t] * static_cast<float>(s.green);
          blue += weights[t] * static_cast<float>(s.blue);
        }
        const auto clampTrunc = [&](float value) -> uint16_t {
          value = value * kernel->scale + kernel->offset;
          if (!(value > 0.0f)) return 0;
          if (value >= 65535.0f) return 65535;
          return static_cast<uint16_t>(value);
        };
        out[column].red = clampTrunc(red);
        out[column].green = clampTrunc(green);
        out[column].blue = clampTrunc(blue);
      }
    }
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace kelv
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kelv {

KELV_VECTOR_EXPORT(SharpenRowsVector);

void SharpenPixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                         const SharpenKernel& kernel) {
  KELV_VECTOR_DISPATCH(SharpenRowsVector)(source, pixels, width, height, &kernel);
}

}  // namespace kelv
#endif  // HWY_ONCE

#endif  // KELV_VECTOR_KERNELS
