// The fade filter (BMPFadeCF): fades the pixels toward transparency, a colour of the
// settings or the host's replace colour, weighted by the coverage.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// Fill modes of the fade target (the host's fill control keeps them in settings 1 to 5).
enum FadeMode : int32_t {
  kFadeToTransparency = 0,
  kFadeToColor = 2,         // the colour of settings 2 to 5
  kFadeToReplaceColor = 3,  // the host's GetReplaceColor
};

// The share o of the source that an amount keeps: trunc((1 - amount) * 65535), the
// amount taken as 0..1.
uint32_t FadeKeep(double amount);

// Mode 0: colour channels copied from the source; alpha faded by o and blended with the
// source alpha by the coverage.
void FadeToTransparency(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t keep);
// Modes 2 and 3: each of the four channels faded toward c by o and blended with the
// source by the coverage; pixels with coverage 0 receive the source pixel.
void FadeToColor(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t keep, Pixel64 c);

class FadeFilter : public ColorFilter {
 public:
  enum Setting : uint32_t {
    kAmount = 0,
    kMode = 1,  // the five records of the fill control follow
    kRed = 2,
    kGreen = 3,
    kBlue = 4,
    kAlpha = 5,
  };

  FadeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
