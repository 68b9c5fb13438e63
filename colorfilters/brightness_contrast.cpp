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

namespace {

const SettingRow& kBrightnessRow =
    BrightnessContrastFilter::kRows[BrightnessContrastFilter::kBrightness];
const SettingRow& kContrastRow =
    BrightnessContrastFilter::kRows[BrightnessContrastFilter::kContrast];

}  // namespace

BrightnessContrastFilter::BrightnessContrastFilter(IUnknown* outer,
                                                   const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE BrightnessContrastFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                          uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  // Out-of-range values would put the pivot outside the table.
  const int32_t brightness = Integer(kBrightnessRow);
  const int32_t contrast = Integer(kContrastRow);
  if (!table_.Matches(brightness, contrast)) {
    if (!table_.Reallocate(brightness, contrast)) return E_FAIL;
    BuildBrightnessContrastTable(brightness, contrast, table_.entries.get());
  }
  const uint16_t* table = table_.entries.get();
  return ApplyWithSource(
      host, region, kResultFiltered, 0, SourceRules{},
      [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
        MapCoveredThroughTables(source, pixels, g.pixelCount(), table, table, table);
      },
      [&](Pixel64* pixels, const RegionGeometry& g) {
        MapCoveredInPlace(pixels, g.pixelCount(), table, table, table);
      });
}

OptionPage* BrightnessContrastFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPBrConCF, BrightnessContrastFilter, 0x23000, IDS_CF_BRIGHTNESS_CONTRAST,
                  IDD_BRIGHTNESS_CONTRAST, IDB_CF_BRIGHTNESS_CONTRAST)

}  // namespace kelv
