// The emboss filter (BMPEmbossCF): the difference of each pixel to its right neighbour,
// scaled by the strength, around mid grey.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

struct EmbossParameters {
  float strength;  // the setting, in single precision
  uint32_t blend;  // 0..65535, scales the coverage
  bool grayscale;  // one value from the channel sums instead of one per channel
};

// source holds (width + 2) x (height + 2) pixels: the region with a border of one pixel.
// For every pixel with coverage m != 0: clamp(trunc(strength * (C - R)) + 32767) with C
// the pixel and R its right neighbour, per channel or from the channel sums; alpha
// ((m * blend) >> 16) + (m >> 15). Pixels with coverage 0 are untouched.
void EmbossPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                  EmbossParameters parameters);

class EmbossFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kStrength = 0, kBlend = 1, kGrayscale = 2 };

  EmbossFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
