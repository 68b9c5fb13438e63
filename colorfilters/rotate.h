// The rotate filter (BMPRotateCF): turns the selected area by an angle about the centre
// of its bounds, with a zoom.
#pragma once

#include "colorfilters/geometric_filter.h"

namespace kelv {

class RotateFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kAngle = 0,  // degrees
    kZoom = 1,   // percent
    kFill = 2,   // the five records of the fill control (choices 0, 1, 2, 3, 5)
  };

  // The factor that turns the angle's degrees into radians.
  static constexpr double kRadiansPerDegree = 0.017453294444444444;

  RotateFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Translate by (-cx, -cy), rotate by angle * kRadiansPerDegree, scale by
  // (zoom * 0.01, zoom * 0.01), translate back.
  static AffineTransform Transform(const FilterRegion& region, double angle, double zoom);

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
  AffineTransform BuildTransform(const FilterRegion& region) const override;
};

}  // namespace kelv
