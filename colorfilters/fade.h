// The fade filter (BMPFadeCF): fades the pixels toward transparency, a colour of the
// settings or the host's replace colour, weighted by the coverage.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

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
  // Dialog 147: the amount slider in percent (the record is its position / 100) and the
  // host's fill control offering modes 0, 2 and 3 over the five records from kMode. Until
  // the control stores its own choice: toward transparency, with opaque black as the
  // colour. A mode the page never offers fades toward transparent black; a colour record
  // of another type reads as 0.
  static constexpr SettingRow kRows[] = {
      {.index = kAmount,
       .name = "amount",
       .meaning = "how far the pixels fade, 0..1",
       .type = kSettingReal,
       .value = 0.5,
       .minimum = 0.0,
       .maximum = 1.0,
       .continuous = 1,
       .flags = kRowPassesNaN,
       .unit = "%",
       .shownScale = 100.0,
       .control = WithLabel(WithRange(Slider(IDC_FADE_AMOUNT, 10), 0, 100, 50),
                            IDC_FADE_AMOUNT_LABEL, 0, 0, kNumberPercent)},
      {.index = kMode,
       .name = "mode",
       .meaning = "fade toward 0 transparency, 2 the colour, 3 the replace colour",
       .type = kSettingInteger,
       .value = kFadeToTransparency,
       .minimum = 0,
       .maximum = 3,
       .control = Control(kControlFill, IDC_FADE_TARGET)},
      ColourChannelRow(kRed, "red", "red of the colour", 0, 0, kRowFallbackZero),
      ColourChannelRow(kGreen, "green", "green of the colour", 0, 0, kRowFallbackZero),
      ColourChannelRow(kBlue, "blue", "blue of the colour", 0, 0, kRowFallbackZero),
      ColourChannelRow(kAlpha, "alpha", "alpha of the colour", 65535, 0, kRowFallbackZero),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  FadeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
