// The gaussian blur filter.
#include "colorfilters/gaussian_blur.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

GaussianBlurFilter::GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  // The record's limits are narrower than the page's slider (1..800); the value is the
  // slider's.
  InitIntegerSetting(kRadius, 5, 0, 250, true);
}

HRESULT STDMETHODCALLTYPE GaussianBlurFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                    uint32_t) {
  return ApplySeparableBlur(host, region, IntegerSetting(kRadius, 5), true);
}

namespace {

// Dialog 146: the radius slider 1..800, its label value * 0.1 with three decimals.
const SliderSpec kGaussianSliders[] = {{IDC_GAUSSIAN_RADIUS, -1, 5, 1, 800, 20}};
const LabelSpec kGaussianLabels[] = {
    {IDC_GAUSSIAN_RADIUS_LABEL, IDC_GAUSSIAN_RADIUS, {1, 3, 0}, 0.1}};

class GaussianBlurPage : public FilterPage {
 public:
  explicit GaussianBlurPage(const PageRequest& request)
      : FilterPage(request, PageControls{kGaussianSliders, {}, kGaussianLabels, {}}) {}

 protected:
  // The record keeps the limits 0 and 250, narrower than the slider's; the value is the
  // slider's as it stands.
  HRESULT StoreControls(SettingValue* values) override {
    if (SliderControl* slider = Slider(IDC_GAUSSIAN_RADIUS)) {
      HWND window = slider->window();
      SetIntegerSetting(values[GaussianBlurFilter::kRadius], slider->GetSliderValue(), 0, 250, 1,
                        !window || IsWindowEnabled(window));
    }
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    const SettingValue& radius = values[GaussianBlurFilter::kRadius];
    SliderControl* slider = Slider(IDC_GAUSSIAN_RADIUS);
    if (slider && radius.type == kSettingInteger) {
      slider->SetSliderValue(radius.integer.value, TRUE, FALSE);
      EnableFromRecord(slider->window(), radius);
    }
    return S_OK;
  }
};

}  // namespace

OptionPage* GaussianBlurFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<GaussianBlurPage>(PageRequestFor(site));
}

}  // namespace kelv
