// The random noise filter (BMPNoiseCF): fills the covered pixels with noise from the
// process-wide C runtime generator, the coverage scaled by the strength.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// For every pixel with coverage m != 0: one draw for all three colour channels
// (monochromatic) or three draws in the order red, green, blue, each scaled from
// 0..32767 to 0..65535; alpha m * (strength * 65535 / 100) / 65535. Strength 0..100.
void NoisePixels(Pixel64* pixels, size_t count, int32_t strength, bool monochromatic);

class RandomNoiseFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kStrength = 0, kMonochromatic = 1 };

  RandomNoiseFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
