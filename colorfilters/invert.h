// The invert filter (BMPInvertCF): inverts the colours, weighted by the coverage.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// Inverts every pixel (coverage 0 included) by its coverage m:
// ((65535 - m) * s + m * (65535 - s)) / 65535 for each colour channel, and for alpha too
// unless transparency is preserved (then alpha keeps the coverage).
void InvertPixels(const Pixel64* source, Pixel64* pixels, size_t count, bool preserveTransparency);

class InvertFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kPreserveTransparency = 0 };

  InvertFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
