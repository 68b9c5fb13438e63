// The size filter.
#include "colorfilters/size.h"

namespace kelv {

SizeFilter::SizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kFill) {
  InitIntegerSetting(kHorizontal, 200, 5, 6400, true);
  InitIntegerSetting(kVertical, 200, 5, 6400, true);
  InitIntegerSetting(kLockAspect, 0, 0, 1, false);
}

AffineTransform SizeFilter::Transform(const FilterRegion& region, double horizontal,
                                      double vertical) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Scaling(horizontal * 0.01, vertical * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform SizeFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, IntegerSetting(kHorizontal, 200), IntegerSetting(kVertical, 200));
}

}  // namespace kelv
