// The brightness/contrast filter (BMPBrConCF): maps the colour channels through one
// cached 65,536-entry table built from the two settings.
#pragma once

#include "colorfilters/tone_table.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

// Fills table (65,536 entries) with the line through (65535 - c, c), c = brightness *
// 65535 / 100, whose slope follows the contrast (50 gives 1, 0 a flat line, above 50
// steeper up to 1,000,000 at 100), clamped to 0..65535. Both values lie in 0..100.
void BuildBrightnessContrastTable(int32_t brightness, int32_t contrast, uint16_t* table);

class BrightnessContrastFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBrightness = 0, kContrast = 1 };
  // Dialog 114: two sliders 0..100; the labels show 2 * value - 100 as percent.
  static constexpr SettingRow kRows[] = {
      {.index = kBrightness,
       .name = "brightness",
       .meaning = "lightens above 50, darkens below",
       .type = kSettingInteger,
       .value = 50,
       .minimum = 0,
       .maximum = 100,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .unit = "%",
       .control = WithLabel(Slider(IDC_BRCON_BRIGHTNESS, 10), IDC_BRCON_BRIGHTNESS_LABEL, 0, 0,
                            kNumberPercent, 2.0, -100.0)},
      {.index = kContrast,
       .name = "contrast",
       .meaning = "steeper above 50, flatter below",
       .type = kSettingInteger,
       .value = 50,
       .minimum = 0,
       .maximum = 100,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .unit = "%",
       .control = WithLabel(Slider(IDC_BRCON_CONTRAST, 10), IDC_BRCON_CONTRAST_LABEL, 0, 0,
                            kNumberPercent, 2.0, -100.0)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  BrightnessContrastFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  ToneTable table_;
};

}  // namespace kelv
