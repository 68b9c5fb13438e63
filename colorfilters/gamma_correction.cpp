// The gamma correction filter.
#include "colorfilters/gamma_correction.h"

#include <cmath>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

// Maps each colour channel through its own power curve, held as a table with an entry for every
// 16-bit value. Apply compares each table with the current setting, rebuilds only those that
// differ, and then runs the covered pixels through all three. GammaPage keeps the three sliders
// equal while the lock is ticked; Apply never reads the lock, so it affects the result only
// through the slider values.
void BuildGammaTable(int32_t value, uint16_t* table) {
  const double g = value * 0.01;
  // value must not be 0, which would make the exponent infinite. A setting of 200 gives p = 0.5
  // and maps 16384 to 32767, brightening the midtones.
  const double p = 1.0 / g;
  const double k = 1.0 / std::pow(65535.0, p);
  // The counter is wider than the table's 16-bit entries on purpose: a uint16_t could never exceed
  // 65535 and the loop would not end.
  for (int32_t x = 0; x <= 65535; ++x) {
    table[x] = static_cast<uint16_t>(std::pow(static_cast<double>(x), p) * k * 65535.0);
  }
}

GammaCorrectionFilter::GammaCorrectionFilter(IUnknown* outer,
                                             const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE GammaCorrectionFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                       uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  bool missing = false;
  for (uint32_t channel = 0; channel < 3; ++channel) {
    // Settings 0 to 2 and tables_ share the order red, green, blue, so one index serves both.
    const int32_t value = Integer(kRows[channel]);
    ToneTable& table = tables_[channel];
    if (table.Matches(value)) continue;
    if (table.Reallocate(value)) {
      BuildGammaTable(value, table.entries.get());
    } else {
      // The loop still goes on to the other channels; the failure is reported after it, before any
      // pixel is processed.
      missing = true;
    }
  }
  if (missing) return E_FAIL;
  const uint16_t* red = tables_[0].entries.get();
  const uint16_t* green = tables_[1].entries.get();
  const uint16_t* blue = tables_[2].entries.get();
  return ApplyWithSource(
      host, region, kResultFiltered, 0, SourceRules{},
      [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
        MapCoveredThroughTables(source, pixels, g.pixelCount(), red, green, blue);
      },
      [&](Pixel64* pixels, const RegionGeometry& g) {
        MapCoveredInPlace(pixels, g.pixelCount(), red, green, blue);
      });
}

namespace {

const SettingRow& kLockRow = GammaCorrectionFilter::kRows[GammaCorrectionFilter::kLockChannels];

class GammaPage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kLockRow); }
  HRESULT StoreControls(SettingValue* values) override {
    // The base's result is kept and returned, but the lock is stored even if the base reports a
    // failure.
    HRESULT result = FilterPage::StoreControls(values);
    StoreCheck(kLockRow, values);
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = FilterPage::LoadControls(values);
    LoadCheck(kLockRow, values);
    return result;
  }
  // Ticking the lock brings green and blue to red; while locked, a moved slider brings
  // the other two along. The base then rewrites the labels and tells the site once.
  void OnControlChanged(int id) override {
    if (!IsChecked(IDC_GAMMA_LOCK)) return;
    // Red leads when the lock itself was clicked; otherwise the slider that moved does, so moving
    // green to 150 sets red and blue to 150.
    int source = id == IDC_GAMMA_LOCK ? IDC_GAMMA_RED : id;
    SliderControl* leader = Slider(source);
    if (!leader) return;
    // Lives until the method returns and so spans all the slider changes made below.
    LoadingScope quiet(*this);
    for (uint32_t channel : {GammaCorrectionFilter::kRed, GammaCorrectionFilter::kGreen,
                             GammaCorrectionFilter::kBlue}) {
      const int id = GammaCorrectionFilter::kRows[channel].control.id;
      if (id == source) continue;
      if (SliderControl* other = Slider(id)) {
        other->SetSliderValue(leader->GetSliderValue(), TRUE, TRUE);
      }
    }
  }
};

}  // namespace

OptionPage* GammaCorrectionFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<GammaPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPGammaCF, GammaCorrectionFilter, 0x23000, IDS_CF_GAMMA, IDD_GAMMA, IDB_CF_GAMMA)

}  // namespace kelv
