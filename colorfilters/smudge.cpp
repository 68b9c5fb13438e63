// The smudge filter.
#include "colorfilters/smudge.h"

#include "colorfilters/blur.h"

namespace kelv {

SmudgeFilter::SmudgeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kBlur, 50, 1, 100, true);
}

HRESULT SmudgeFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  return ApplySeparableBlur(host, region, IntegerSetting(kBlur, 50), false);
}

}  // namespace kelv
