// The rotate filter.
#include "colorfilters/rotate.h"
#include <cmath>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

RotateFilter::RotateFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kFill) {
  InitRealSetting(kAngle, 0.0, 0.0, 7200.0, true);
  InitRealSetting(kZoom, 100.0, 0.05, 10000.0, true);
}

AffineTransform RotateFilter::Transform(const FilterRegion& region, double angle, double zoom) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Rotation(angle * kRadiansPerDegree))
      .Then(AffineTransform::Scaling(zoom * 0.01, zoom * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform RotateFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, RealSetting(kAngle, 0.0), RealSetting(kZoom, 100.0));
}

namespace {

// Dialog 124: the angle in a numeric field (one decimal, step 1, page 10), the zoom on
// a slider that holds 10000 * log10(zoom) (5.0003% to 10000%, page 100) with a label of
// five significant digits and "%", and the host's fill control over static 1175 with
// modes 0, 1, 2, 3 and 5.
const FieldSpec kRotateFields[] = {
    {IDC_ROTATE_ANGLE, RotateFilter::kAngle, 0.0, 7200.0, 0.0, 1, 1.0, 10.0},
};
const SliderSpec kRotateSliders[] = {{IDC_ROTATE_ZOOM, -1, 20000, 6990, 40000, 100}};
const LabelSpec kRotateLabels[] = {
    {IDC_ROTATE_ZOOM_LABEL, IDC_ROTATE_ZOOM, {1, 5, kNumberSignificant | kNumberPercent}},
};

double ZoomOf(int32_t position) {
  return std::pow(10.0, position / 10000.0);
}

class RotatePage : public FilterPage {
 public:
  explicit RotatePage(const PageRequest& request)
      : FilterPage(request, PageControls{kRotateSliders, kRotateFields, kRotateLabels, {}}) {}

 protected:
  void AttachHostControls() override { AttachFillControl(IDC_ROTATE_FILL, kSizeRotateFillChoices); }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    if (SliderControl* zoom = Slider(IDC_ROTATE_ZOOM)) {
      HWND window = zoom->window();
      SetRealSetting(values[RotateFilter::kZoom], ZoomOf(zoom->GetSliderValue()), 0.05, 10000.0, 1,
                     !window || IsWindowEnabled(window));
    }
    return StoreFillControl(IDC_ROTATE_FILL, values + RotateFilter::kFill);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    const SettingValue& zoom = values[RotateFilter::kZoom];
    SliderControl* slider = Slider(IDC_ROTATE_ZOOM);
    if (slider && (zoom.type == kSettingReal || zoom.type == kSettingInteger)) {
      const double value = zoom.type == kSettingReal ? zoom.real.value : zoom.integer.value;
      slider->SetSliderValue(TruncToSlider(std::log10(value) * 10000.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), zoom);
    }
    return LoadFillControl(IDC_ROTATE_FILL, values + RotateFilter::kFill);
  }
  std::string LabelText(const LabelSpec& label, double value) const override {
    if (label.id == IDC_ROTATE_ZOOM_LABEL)
      return FormatNumber(ZoomOf(TruncToSlider(value)), label.format);
    return FilterPage::LabelText(label, value);
  }
};

}  // namespace

OptionPage* RotateFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<RotatePage>(PageRequestFor(site));
}

}  // namespace kelv
