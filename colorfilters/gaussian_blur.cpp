// The gaussian blur filter.
#include "colorfilters/gaussian_blur.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

// Declares the filter's single radius setting, hands that setting to the shared separable blur
// when the filter is applied, and builds its option page from the site it is given.
GaussianBlurFilter::GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE GaussianBlurFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                    uint32_t) {
  // The value is not held to the record's maximum of 250: a slider left at 800 reaches the blur as
  // 800, that is 80 pixels.
  return ApplySeparableBlur(host, region, IntegerUnclamped(kRows[kRadius]), true);
}

OptionPage* GaussianBlurFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPGaussianBlurCF, GaussianBlurFilter, 0xA000, IDS_CF_GAUSSIAN_BLUR,
                  IDD_GAUSSIAN_BLUR, IDB_CF_GAUSSIAN_BLUR)

}  // namespace kelv
