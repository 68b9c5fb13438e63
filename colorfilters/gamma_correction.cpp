// The gamma correction filter.
#include "colorfilters/gamma_correction.h"

#include <cmath>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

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

HRESULT STDMETHODCALLTYPE GammaCorrectionFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                       uint32_t) {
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

namespace {

// Dialog 120: three sliders in hundredths (20..500), labels with two decimals, and
// "Lock Channels", which ties the three sliders together.
const SliderSpec kGammaSliders[] = {
    {IDC_GAMMA_RED, GammaCorrectionFilter::kRed, 100, 20, 500, 20},
    {IDC_GAMMA_GREEN, GammaCorrectionFilter::kGreen, 100, 20, 500, 20},
    {IDC_GAMMA_BLUE, GammaCorrectionFilter::kBlue, 100, 20, 500, 20},
};
const LabelSpec kGammaLabels[] = {
    {IDC_GAMMA_RED_LABEL, IDC_GAMMA_RED, {1, 2, 0}, 0.01},
    {IDC_GAMMA_GREEN_LABEL, IDC_GAMMA_GREEN, {1, 2, 0}, 0.01},
    {IDC_GAMMA_BLUE_LABEL, IDC_GAMMA_BLUE, {1, 2, 0}, 0.01},
};

class GammaPage : public FilterPage {
 public:
  explicit GammaPage(const PageRequest& request)
      : FilterPage(request, PageControls{kGammaSliders, {}, kGammaLabels, {}}) {}

 protected:
  void InitControls() override { SetCheck(IDC_GAMMA_LOCK, false); }
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = FilterPage::StoreControls(values);
    StoreCheck(IDC_GAMMA_LOCK, values[GammaCorrectionFilter::kLockChannels]);
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = FilterPage::LoadControls(values);
    LoadCheck(IDC_GAMMA_LOCK, values[GammaCorrectionFilter::kLockChannels]);
    return result;
  }
  // Ticking the lock brings green and blue to red; while locked, a moved slider brings
  // the other two along. The base then rewrites the labels and tells the site once.
  void OnControlChanged(int id) override {
    if (!IsChecked(IDC_GAMMA_LOCK)) return;
    int source = id == IDC_GAMMA_LOCK ? IDC_GAMMA_RED : id;
    SliderControl* leader = Slider(source);
    if (!leader) return;
    LoadingScope quiet(*this);
    for (const SliderSpec& spec : kGammaSliders) {
      if (spec.id == source) continue;
      if (SliderControl* other = Slider(spec.id)) {
        other->SetSliderValue(leader->GetSliderValue(), TRUE, TRUE);
      }
    }
  }
};

}  // namespace

OptionPage* GammaCorrectionFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<GammaPage>(PageRequestFor(site));
}

}  // namespace kelv
