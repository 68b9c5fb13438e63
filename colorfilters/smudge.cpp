// The smudge filter.
#include "colorfilters/smudge.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"

namespace kelv {

SmudgeFilter::SmudgeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE SmudgeFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  return ApplySeparableBlur(host, region, IntegerUnclamped(kRows[kBlur]), false);
}

OptionPage* SmudgeFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

}  // namespace kelv
