// The random noise filter (BMPNoiseCF): fills the covered pixels with noise from the
// process-wide C runtime generator, the coverage scaled by the strength.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

// For every pixel with coverage m != 0: one draw for all three colour channels
// (monochromatic) or three draws in the order red, green, blue, each scaled from
// 0..32767 to 0..65535; alpha m * (strength * 65535 / 100) / 65535. Strength 0..100.
void NoisePixels(Pixel64* pixels, size_t count, int32_t strength, bool monochromatic);

class RandomNoiseFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kStrength = 0, kMonochromatic = 1 };
  // Dialog 135: the strength slider in percent and "Monochromatic", initially clear. The
  // record starts at 1, but the noise takes any strength of 0..100.
  static constexpr SettingRow kRows[] = {
      {.index = kStrength,
       .name = "strength",
       .meaning = "opacity of the noise",
       .type = kSettingInteger,
       .value = 50,
       .minimum = 1,
       .maximum = 100,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .low = 0,
       .high = 100,
       .unit = "%",
       .control = WithLabel(Slider(IDC_NOISE_STRENGTH, 10), IDC_NOISE_STRENGTH_LABEL, 0, 0,
                            kNumberPercent)},
      {.index = kMonochromatic,
       .name = "monochromatic",
       .meaning = "1: one draw for all three channels",
       .type = kSettingInteger,
       .value = 0,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_NOISE_MONOCHROMATIC)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  RandomNoiseFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
