// The rotate filter.
#include "colorfilters/rotate.h"

namespace kelv {

RotateFilter::RotateFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kFill) {
  InitRealSetting(kAngle, 0.0, 0.0, 7200.0, true);
  InitRealSetting(kZoom, 100.0, 0.05, 10000.0, true);
}

AffineTransform RotateFilter::Transform(const FilterRegion& region, double angle, double zoom) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Rotation(angle * kRadiansPerDegree))
      .Then(AffineTransform::Scaling(zoom * 0.01, zoom * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform RotateFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, RealSetting(kAngle, 0.0), RealSetting(kZoom, 100.0));
}

}  // namespace kelv
