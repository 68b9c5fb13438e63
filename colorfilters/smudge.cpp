// The smudge filter.
#include "colorfilters/smudge.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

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

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPSmudgeCF, SmudgeFilter, 0xA000, IDS_CF_SMUDGE, IDD_SMUDGE, IDB_CF_SMUDGE)

}  // namespace kelv
