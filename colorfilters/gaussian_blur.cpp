// The gaussian blur filter.
#include "colorfilters/gaussian_blur.h"

#include "colorfilters/blur.h"

namespace kelv {

GaussianBlurFilter::GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  // The record's limits are narrower than the page's slider (1..800); the value is the
  // slider's.
  InitIntegerSetting(kRadius, 5, 0, 250, true);
}

HRESULT GaussianBlurFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  return ApplySeparableBlur(host, region, IntegerSetting(kRadius, 5), true);
}

}  // namespace kelv
