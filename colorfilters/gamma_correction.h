// The gamma correction filter (BMPGammaCF): one cached 65,536-entry table per colour
// channel.
#pragma once

#include "colorfilters/tone_table.h"
#include "resources/resource_ids.h"

namespace kelv {

// Fills table with trunc(x^p / 65535^p * 65535), p = 1 / (value * 0.01); value is the
// setting in hundredths (100 = gamma 1.00), 20..500.
void BuildGammaTable(int32_t value, uint16_t* table);

// One channel's gamma in hundredths (100 = 1.00) on a slider, its label with two
// decimals.
constexpr SettingRow GammaChannelRow(uint32_t index, const char* name, int32_t slider,
                                     int32_t label) {
  return {.index = index,
          .name = name,
          .meaning = "gamma of the channel in hundredths",
          .type = kSettingInteger,
          .value = 100,
          .minimum = 20,
          .maximum = 500,
          .continuous = 1,
          .flags = kRowStoredByControl,
          .shownScale = 0.01,
          .shownDecimals = 2,
          .control = WithLabel(Slider(slider, 20), label, 1, 2, 0, 0.01)};
}

class GammaCorrectionFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kRed = 0, kGreen = 1, kBlue = 2, kLockChannels = 3 };
  // Dialog 120: three sliders in hundredths (20..500; outside it the exponent would be
  // zero, negative or unbounded), labels with two decimals, and "Lock Channels", which
  // ties the three sliders together.
  static constexpr SettingRow kRows[] = {
      GammaChannelRow(kRed, "red", IDC_GAMMA_RED, IDC_GAMMA_RED_LABEL),
      GammaChannelRow(kGreen, "green", IDC_GAMMA_GREEN, IDC_GAMMA_GREEN_LABEL),
      GammaChannelRow(kBlue, "blue", IDC_GAMMA_BLUE, IDC_GAMMA_BLUE_LABEL),
      {.index = kLockChannels,
       .name = "lock",
       .meaning = "1: the three sliders move together",
       .type = kSettingInteger,
       .value = 0,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_GAMMA_LOCK)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  GammaCorrectionFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  ToneTable tables_[3];  // red, green, blue
};

}  // namespace kelv
