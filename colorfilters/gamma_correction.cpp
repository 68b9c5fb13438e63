// The gamma correction filter.
#include "colorfilters/gamma_correction.h"

#include <cmath>

namespace kelv {

void BuildGammaTable(int32_t value, uint16_t* table) {
  const double g = value * 0.01;
  const double p = 1.0 / g;
  const double k = 1.0 / std::pow(65535.0, p);
  for (int32_t x = 0; x <= 65535; ++x) {
    table[x] = static_cast<uint16_t>(std::pow(static_cast<double>(x), p) * k * 65535.0);
  }
}

GammaCorrectionFilter::GammaCorrectionFilter(IUnknown* outer,
                                             const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kRed, 100, 20, 500, true);
  InitIntegerSetting(kGreen, 100, 20, 500, true);
  InitIntegerSetting(kBlue, 100, 20, 500, true);
  InitIntegerSetting(kLockChannels, 0, 0, 1, false);
}

HRESULT GammaCorrectionFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  bool missing = false;
  for (uint32_t channel = 0; channel < 3; ++channel) {
    // Values outside 20..500 would make the exponent zero, negative or unbounded.
    const int32_t value = ClampSetting(IntegerSetting(channel, 100), 20, 500);
    ToneTable& table = tables_[channel];
    if (table.Matches(value)) continue;
    if (table.Reallocate(value)) {
      BuildGammaTable(value, table.entries.get());
    } else {
      missing = true;
    }
  }
  if (missing) return E_FAIL;
  const uint16_t* red = tables_[0].entries.get();
  const uint16_t* green = tables_[1].entries.get();
  const uint16_t* blue = tables_[2].entries.get();
  return ApplyWithSource(host, region, kResultFiltered, 0, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
                           MapCoveredThroughTables(source, pixels, g.pixelCount(), red, green,
                                                   blue);
                         });
}

}  // namespace kelv
