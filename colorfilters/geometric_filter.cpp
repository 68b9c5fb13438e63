// The geometric filters' common Apply.
#include "colorfilters/geometric_filter.h"

namespace kelv {

GeometricFilter::GeometricFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor,
                                 uint32_t fillBase)
    : ColorFilter(outer, descriptor), fillBase_(fillBase) {
  // Until the host's fill control stores its own choice: transparent, with opaque
  // black as the colour.
  InitIntegerSetting(fillBase + 0, kFillClear, 0, 5, false);
  InitIntegerSetting(fillBase + 1, 0, 0, 65535, true);
  InitIntegerSetting(fillBase + 2, 0, 0, 65535, true);
  InitIntegerSetting(fillBase + 3, 0, 0, 65535, true);
  InitIntegerSetting(fillBase + 4, 65535, 0, 65535, true);
}

Pixel64 FillColour(IBitmapCanvas* host, int32_t mode, int32_t red, int32_t green, int32_t blue,
                   int32_t alpha) {
  auto channel = [](int32_t value) { return static_cast<uint16_t>(ClampSetting(value, 0, 65535)); };
  Pixel64 colour = {0, 0, 0, 0};
  if (mode == kFillColor) {
    colour = Pixel64{channel(blue), channel(green), channel(red), channel(alpha)};
  } else if (mode == kFillReplaceColor) {
    host->GetReplaceColor(&colour);
  }
  return colour;
}

HRESULT STDMETHODCALLTYPE GeometricFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                 uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  const AffineTransform forward = BuildTransform(*region);
  const int32_t mode = IntegerSetting(fillBase_, kFillClear);
  const Pixel64 fill =
      FillColour(host, mode, IntegerSetting(fillBase_ + 1, 0), IntegerSetting(fillBase_ + 2, 0),
                 IntegerSetting(fillBase_ + 3, 0), IntegerSetting(fillBase_ + 4, 65535));
  // On failure the buffer still holds the host's coverage and meaningless colours;
  // handing it back as final pixels would write them into the bitmap.
  if (HRESULT hr = Resample(host, region, forward, mode, fill); FAILED(hr)) return hr;
  return HandBack(host, region, kResultFinal);
}

}  // namespace kelv
