// The move filter.
#include "colorfilters/move.h"

namespace kelv {

MoveFilter::MoveFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kFill) {
  InitIntegerSetting(kHorizontal, 0, -4000, 4000, true);
  InitIntegerSetting(kVertical, 0, -4000, 4000, true);
}

AffineTransform MoveFilter::Transform(const FilterRegion& region, double horizontal,
                                      double vertical) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  const double sc = region.scale;
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Scaling(1.0, 1.0))
      .Then(AffineTransform::Translation(cx, cy))
      .Then(AffineTransform::Translation(horizontal * sc, -(vertical * sc)));
}

AffineTransform MoveFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, IntegerSetting(kHorizontal, 0), IntegerSetting(kVertical, 0));
}

}  // namespace kelv
