// The gaussian blur filter.
#include "colorfilters/gaussian_blur.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"

namespace kelv {

GaussianBlurFilter::GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE GaussianBlurFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                    uint32_t) {
  return ApplySeparableBlur(host, region, IntegerUnclamped(kRows[kRadius]), true);
}

OptionPage* GaussianBlurFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

}  // namespace kelv
