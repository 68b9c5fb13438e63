// The invert filter (BMPInvertCF): inverts the colours, weighted by the coverage.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// Inverts every pixel (coverage 0 included) by its coverage m:
// ((65535 - m) * s + m * (65535 - s)) / 65535 for each colour channel, and for alpha too
// unless transparency is preserved (then alpha keeps the coverage).
void InvertPixels(const Pixel64* source, Pixel64* pixels, size_t count, bool preserveTransparency);
#if KELV_VECTOR_KERNELS
// InvertPixels on vectors of pixels: the same pixels.
void InvertPixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, bool preserve);
#endif

class InvertFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kPreserveTransparency = 0 };
  // Dialog 148: check box "Preserve Transparency", initially ticked.
  static constexpr SettingRow kRows[] = {
      {.index = kPreserveTransparency,
       .name = "preserve",
       .meaning = "1: alpha keeps the coverage",
       .type = kSettingInteger,
       .value = 1,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_INVERT_PRESERVE)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  InvertFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
