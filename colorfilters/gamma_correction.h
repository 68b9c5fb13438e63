// The gamma correction filter (BMPGammaCF): one cached 65,536-entry table per colour
// channel.
#pragma once

#include "colorfilters/tone_table.h"

namespace kelv {

// Fills table with trunc(x^p / 65535^p * 65535), p = 1 / (value * 0.01); value is the
// setting in hundredths (100 = gamma 1.00), 20..500.
void BuildGammaTable(int32_t value, uint16_t* table);

class GammaCorrectionFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kRed = 0, kGreen = 1, kBlue = 2, kLockChannels = 3 };

  GammaCorrectionFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  ToneTable tables_[3];  // red, green, blue
};

}  // namespace kelv
