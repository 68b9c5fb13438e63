// The gaussian blur filter (BMPGaussianBlurCF): the separable blur with progress.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

class GaussianBlurFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kRadius = 0 };
  // Dialog 146: the radius slider 1..800, its label value * 0.1 with three decimals. The
  // record keeps the limits 0 and 250, narrower than the slider's; the value is the
  // slider's as it stands, and the blur takes it as it is.
  static constexpr SettingRow kRows[] = {
      {.index = kRadius,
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
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
