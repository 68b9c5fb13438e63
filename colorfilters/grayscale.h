// The grayscale filter (BMPGrayScaleCF): the mean of the three colour channels, with
// the coverage scaled by the blend.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// For every pixel with coverage m != 0: all three colour channels become
// (blue + green + red) / 3 of the source, alpha ((m * blend) >> 16) + (m >> 15).
void GrayscalePixels(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend);

class GrayscaleFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBlend = 0 };

  GrayscaleFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
