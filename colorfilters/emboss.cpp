// The emboss filter.
#include "colorfilters/emboss.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"
namespace kelv {
namespace {

// trunc(s * difference) + 32767, clamped to a channel value. The product is clamped
// before it is converted so that no strength can overflow the conversion.
inline uint16_t Relief(float s, int32_t difference) {
  float scaled = s * static_cast<float>(difference);
  if (!(scaled > -65536.0f)) scaled = -65536.0f;  // also catches a strength that is NaN
  if (scaled > 65536.0f) scaled = 65536.0f;
  int32_t v = static_cast<int32_t>(scaled) + 32767;
  return static_cast<uint16_t>(ClampSetting(v, 0, 65535));
}

inline int32_t Sum(const Pixel64& p) {
  return int32_t{p.blue} + p.green + p.red;
}

}  // namespace

void EmbossPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                  EmbossParameters parameters) {
  const size_t stride = static_cast<size_t>(width) + 2;
  const float s = parameters.strength;
  const uint32_t a = parameters.blend;
  for (int32_t y = 0; y < height; ++y) {
    const Pixel64* row = source + (static_cast<size_t>(y) + 1) * stride + 1;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      Pixel64& p = out[x];
      const uint32_t m = p.alpha;
      if (m == 0) continue;
      const Pixel64& c = row[x];
      const Pixel64& r = row[x + 1];
      if (parameters.grayscale) {
        p.blue = p.green = p.red = Relief(s, Sum(c) - Sum(r));
      } else {
        p.blue = Relief(s, int32_t{c.blue} - r.blue);
        p.green = Relief(s, int32_t{c.green} - r.green);
        p.red = Relief(s, int32_t{c.red} - r.red);
      }
      p.alpha = static_cast<uint16_t>(((m * a) >> 16) + (m >> 15));
    }
  }
}

EmbossFilter::EmbossFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  // The strength record's limits are in the slider's thousandths, unlike its value.
  InitRealSetting(kStrength, 1.0, 100.0, 10000.0, true);
  InitIntegerSetting(kBlend, 65535, 0, 65535, true);
  InitIntegerSetting(kGrayscale, 1, 0, 1, false);
}

HRESULT STDMETHODCALLTYPE EmbossFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  // Single precision as the kernel works in it; beyond float's range is beyond any
  // meaningful strength.
  double strength = RealSetting(kStrength, 1.0);
  if (strength > 1e30) strength = 1e30;
  if (strength < -1e30) strength = -1e30;
  const EmbossParameters parameters{
      static_cast<float>(strength),
      static_cast<uint32_t>(ClampSetting(IntegerSetting(kBlend, 65535), 0, 65535)),
      IntegerSetting(kGrayscale, 1) != 0};
  return ApplyWithSource(host, region, kResultFiltered, 1, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
                           EmbossPixels(source, pixels, g.width, g.height, parameters);
                         });
}

namespace {

// Dialog 117: strength in thousandths (setting 0 = slider / 1000), blend in percent
// (setting 1 = slider * 65535 / 100) and "Grayscale", initially ticked.
const SliderSpec kEmbossSliders[] = {
    {IDC_EMBOSS_STRENGTH, -1, 1000, 100, 10000, 1000, 10},
    {IDC_EMBOSS_BLEND, -1, 100, 0, 100, 100},
};
const LabelSpec kEmbossLabels[] = {
    {IDC_EMBOSS_STRENGTH_LABEL, IDC_EMBOSS_STRENGTH, {1, 2, 0}, 0.001},
    {IDC_EMBOSS_BLEND_LABEL, IDC_EMBOSS_BLEND, {0, 0, kNumberPercent}},
};

class EmbossPage : public FilterPage {
 public:
  explicit EmbossPage(const PageRequest& request)
      : FilterPage(request, PageControls{kEmbossSliders, {}, kEmbossLabels, {}}) {}

 protected:
  void InitControls() override { SetCheck(IDC_EMBOSS_GRAYSCALE, true); }
  HRESULT StoreControls(SettingValue* values) override {
    if (SliderControl* strength = Slider(IDC_EMBOSS_STRENGTH)) {
      // The record's limits are the slider's, in thousandths.
      SetRealSetting(values[EmbossFilter::kStrength], strength->GetSliderValue() / 1000.0,
                     strength->minimum(), strength->maximum(), 1, Enabled(strength));
    }
    if (SliderControl* blend = Slider(IDC_EMBOSS_BLEND)) {
      SetIntegerSetting(values[EmbossFilter::kBlend], blend->GetSliderValue() * 65535 / 100, 0,
                        65535, 1, Enabled(blend));
    }
    StoreCheck(IDC_EMBOSS_GRAYSCALE, values[EmbossFilter::kGrayscale]);
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    const SettingValue& strength = values[EmbossFilter::kStrength];
    if (SliderControl* slider = Slider(IDC_EMBOSS_STRENGTH);
        slider && strength.type == kSettingReal) {
      slider->SetSliderValue(TruncToSlider(strength.real.value * 1000.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), strength);
    }
    const SettingValue& blend = values[EmbossFilter::kBlend];
    if (SliderControl* slider = Slider(IDC_EMBOSS_BLEND); slider && blend.type == kSettingInteger) {
      slider->SetSliderValue(static_cast<int32_t>(int64_t{blend.integer.value} * 100 / 65535), TRUE,
                             FALSE);
      EnableFromRecord(slider->window(), blend);
    }
    LoadCheck(IDC_EMBOSS_GRAYSCALE, values[EmbossFilter::kGrayscale]);
    return S_OK;
  }

 private:
  static bool Enabled(SliderControl* slider) {
    return !slider->window() || IsWindowEnabled(slider->window());
  }
};

}  // namespace

OptionPage* EmbossFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<EmbossPage>(PageRequestFor(site));
}

}  // namespace kelv
