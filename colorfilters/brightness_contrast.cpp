// The brightness/contrast filter.
#include "colorfilters/brightness_contrast.h"

#include <algorithm>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

void BuildBrightnessContrastTable(int32_t brightness, int32_t contrast, uint16_t* table) {
  // Above 50 the slope is 1 / ((100 - contrast) * 0.02), kept finite at 100 by the
  // small term; at or below 50 it rises linearly from 0.
  const double b = contrast > 50 ? 1.0 / ((100 - contrast) * 0.02 + 0.000001) : contrast * 0.02;
  const int32_t c = brightness * 65535 / 100;
  const int32_t d = 65535 - c;  // the pivot moves along the anti-diagonal
  for (int32_t f = 0; d - f >= 0; ++f) {
    table[d - f] = static_cast<uint16_t>(std::max(c - b * f, 0.0));
  }
  for (int32_t i = d; i <= 65535; ++i) {
    table[i] = static_cast<uint16_t>(std::min(c + b * (i - d), 65535.0));
  }
}

BrightnessContrastFilter::BrightnessContrastFilter(IUnknown* outer,
                                                   const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kBrightness, 50, 0, 100, true);
  InitIntegerSetting(kContrast, 50, 0, 100, true);
}

HRESULT STDMETHODCALLTYPE BrightnessContrastFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                          uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  // Out-of-range values would put the pivot outside the table.
  const int32_t brightness = ClampSetting(IntegerSetting(kBrightness, 50), 0, 100);
  const int32_t contrast = ClampSetting(IntegerSetting(kContrast, 50), 0, 100);
  if (!table_.Matches(brightness, contrast)) {
    if (!table_.Reallocate(brightness, contrast)) return E_FAIL;
    BuildBrightnessContrastTable(brightness, contrast, table_.entries.get());
  }
  const uint16_t* table = table_.entries.get();
  return ApplyWithSource(host, region, kResultFiltered, 0, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
                           MapCoveredThroughTables(source, pixels, g.pixelCount(), table, table,
                                                   table);
                         });
}

namespace {

// Dialog 114: two sliders 0..100; the labels show 2 * value - 100 as percent.
const SliderSpec kBrConSliders[] = {
    {IDC_BRCON_BRIGHTNESS, BrightnessContrastFilter::kBrightness, 50, 0, 100, 10},
    {IDC_BRCON_CONTRAST, BrightnessContrastFilter::kContrast, 50, 0, 100, 10},
};
const LabelSpec kBrConLabels[] = {
    {IDC_BRCON_BRIGHTNESS_LABEL, IDC_BRCON_BRIGHTNESS, {0, 0, kNumberPercent}, 2.0, -100.0},
    {IDC_BRCON_CONTRAST_LABEL, IDC_BRCON_CONTRAST, {0, 0, kNumberPercent}, 2.0, -100.0},
};

class BrightnessContrastPage : public FilterPage {
 public:
  explicit BrightnessContrastPage(const PageRequest& request)
      : FilterPage(request, PageControls{kBrConSliders, {}, kBrConLabels, {}}) {}
};

}  // namespace

OptionPage* BrightnessContrastFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<BrightnessContrastPage>(PageRequestFor(site));
}

}  // namespace kelv
