// The geometric filters' common Apply.
#include "colorfilters/geometric_filter.h"

#include <algorithm>

namespace kelv {

// Turns a derived filter's affine transform and five consecutive fill records into one resampling
// pass over a region. The constructor declares the rows and remembers where the fill records
// start. Apply reads the records on each call, asks the derived class for the transform, and hands
// the region back only after the resampling has succeeded.
GeometricFilter::GeometricFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor,
                                 SettingRows rows, uint32_t fillBase)
    : ColorFilter(outer, descriptor), fillBase_(fillBase) {
  DeclareSettings(rows);
}

const SettingRow& GeometricFilter::FillRecord(uint32_t part) const {
  // Static, because the function returns a reference that has to outlive the call.
  static constexpr SettingRow kMissing = {};
  const SettingRow* row = FindSettingRow(settingRows(), fillBase_ + part);
  return row ? *row : kMissing;
}

Pixel64 FillColour(IBitmapCanvas* host, int32_t mode, int32_t red, int32_t green, int32_t blue,
                   int32_t alpha) {
  // Clamping comes before the narrowing cast: 70000 becomes 65535 instead of wrapping to 4464.
  auto channel = [](int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); };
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
  // The check must come first, since the next step dereferences region.
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  const AffineTransform forward = BuildTransform(*region);
  const int32_t mode = IntegerUnclamped(FillRecord(0));
  const Pixel64 fill =
      FillColour(host, mode, IntegerUnclamped(FillRecord(1)), IntegerUnclamped(FillRecord(2)),
                 IntegerUnclamped(FillRecord(3)), IntegerUnclamped(FillRecord(4)));
  // On failure the buffer still holds the host's coverage and meaningless colours;
  // handing it back as final pixels would write them into the bitmap.
  if (HRESULT hr = Resample(host, region, forward, mode, fill); FAILED(hr)) return hr;
  return HandBack(host, region, kResultFinal);
}

}  // namespace kelv
