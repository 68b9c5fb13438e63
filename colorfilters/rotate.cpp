// The rotate filter.
#include "colorfilters/rotate.h"
#include <cmath>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

// Turns and zooms the region about its centre. BuildTransform reads the angle in degrees and the
// zoom in percent from the settings, and Transform composes them into the matrix for
// GeometricFilter. On the option page the zoom slider is logarithmic: ZoomOf maps positions to
// percent for storing and for the label, and LoadControls maps back with a logarithm. The two
// mappings must stay inverse to each other, or loading a stored zoom would show a different one.
RotateFilter::RotateFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kRows, kFill) {}

AffineTransform RotateFilter::Transform(const FilterRegion& region, double angle, double zoom) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  // Moving the centre to the origin first is what keeps it fixed under the turn and the zoom. At
  // angle 0 and zoom 200 the factor is 2, so a point one pixel right of the centre ends two pixels
  // right of it.
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Rotation(angle * kRadiansPerDegree))
      .Then(AffineTransform::Scaling(zoom * 0.01, zoom * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform RotateFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, RealUnclamped(kRows[kAngle]), RealUnclamped(kRows[kZoom]));
}

namespace {

const SettingRow& kZoomRow = RotateFilter::kRows[RotateFilter::kZoom];
const SettingRow& kFillRow = RotateFilter::kRows[RotateFilter::kFill];

// Each 10000 positions multiply the zoom by ten: 10000 is 10 percent, 20000 is 100 and about 23010
// is 200.
double ZoomOf(int32_t position) {
  return std::pow(10.0, position / 10000.0);
}

// The angle is the framework's; the zoom record is the slider's position mapped through
// ZoomOf; the fill control offers modes 0, 1, 2, 3 and 5.
class RotatePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void AttachHostControls() override {
    AttachFillControl(kFillRow.control.id, kSizeRotateFillChoices);
  }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    if (SliderControl* zoom = Slider(kZoomRow.control.id)) {
      // The record receives the percentage, not the slider position, so Transform can use it
      // directly.
      StoreRecord(kZoomRow, values, ZoomOf(zoom->GetSliderValue()), zoom->window());
    }
    return StoreFillControl(kFillRow.control.id, values + kFillRow.index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    const SettingValue& zoom = values[kZoomRow.index];
    SliderControl* slider = Slider(kZoomRow.control.id);
    // Integer records are accepted beside real ones; with another type the slider is left alone.
    if (slider && (zoom.type == kSettingReal || zoom.type == kSettingInteger)) {
      const double value = zoom.type == kSettingReal ? zoom.real.value : zoom.integer.value;
      // Inverse of ZoomOf: a zoom of 100 has the logarithm 2 and puts the slider at 20000.
      slider->SetSliderValue(TruncToSlider(std::log10(value) * 10000.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), zoom);
    }
    return LoadFillControl(kFillRow.control.id, values + kFillRow.index);
  }
  std::string LabelText(const LabelSpec& label, double value) const override {
    // The value arriving for the zoom label is a slider position, so it is converted before
    // formatting; 20000 is shown as 100.
    if (label.id == kZoomRow.control.labelId)
      return FormatNumber(ZoomOf(TruncToSlider(value)), label.format);
    return FilterPage::LabelText(label, value);
  }
};

}  // namespace

OptionPage* RotateFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<RotatePage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPRotateCF, RotateFilter, 0x10000, IDS_CF_ROTATE, IDD_ROTATE, IDB_CF_ROTATE)

}  // namespace kelv
