// The solid color filter (BMPDrawCF): paints the region with the paint colour or the
// alternate colour.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// Bit 0 of Apply's flags: paint with the alternate colour.
constexpr uint32_t kApplyAlternate = 0x1;

// Writes the colour channels of c into every one of the count pixels; alpha (the
// coverage) stays.
void FillColorChannels(Pixel64* pixels, size_t count, Pixel64 c);
// For every pixel with coverage m != 0: colour channels of c, alpha c.alpha * m / 65535.
void PaintCovered(Pixel64* pixels, size_t count, Pixel64 c);
// Composites c over each source pixel into the output pixel (code 1004), coverage 0
// included; alpha becomes the coverage scaled by c's alpha.
void CompositeOverSource(const Pixel64* source, Pixel64* pixels, size_t count, Pixel64 c);

class SolidColorFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;
};

}  // namespace kelv
