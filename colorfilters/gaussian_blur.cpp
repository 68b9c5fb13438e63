// The gaussian blur filter.
#include "colorfilters/gaussian_blur.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

namespace {

// Dialog 146: the radius slider 1..800, its label value * 0.1 with three decimals. The
// record keeps the limits 0 and 250, narrower than the slider's; the value is the
// slider's as it stands, and the blur takes it as it is.
constexpr SettingRow kRows[] = {
    {.index = GaussianBlurFilter::kRadius,
     .name = "radius",
     .meaning = "blur radius in tenths of a pixel",
     .type = kSettingInteger,
     .value = 5,
     .minimum = 0,
     .maximum = 250,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowKeepsRecordRange,
     .control = WithLabel(WithRange(Slider(IDC_GAUSSIAN_RADIUS, 20), 1, 800, 5),
                          IDC_GAUSSIAN_RADIUS_LABEL, 1, 3, 0, 0.1)},
};

}  // namespace

GaussianBlurFilter::GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT GaussianBlurFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  return ApplySeparableBlur(host, region, IntegerUnclamped(kRows[0]), true);
}

OptionPage* GaussianBlurFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

}  // namespace kelv
