// The brightness/contrast filter (BMPBrConCF): maps the colour channels through one
// cached 65,536-entry table built from the two settings.
#pragma once

#include "colorfilters/tone_table.h"

namespace kelv {

// Fills table (65,536 entries) with the line through (65535 - c, c), c = brightness *
// 65535 / 100, whose slope follows the contrast (50 gives 1, 0 a flat line, above 50
// steeper up to 1,000,000 at 100), clamped to 0..65535. Both values lie in 0..100.
void BuildBrightnessContrastTable(int32_t brightness, int32_t contrast, uint16_t* table);

class BrightnessContrastFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBrightness = 0, kContrast = 1 };

  BrightnessContrastFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  ToneTable table_;
};

}  // namespace kelv
