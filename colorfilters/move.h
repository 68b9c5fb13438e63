// The move filter (BMPMoveCF): shifts the selected area by a pixel offset.
#pragma once

#include "colorfilters/geometric_filter.h"

namespace kelv {

class MoveFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kHorizontal = 0,  // pixels, positive moves right
    kVertical = 1,    // pixels, positive moves up
    kFill = 2,        // the five records of the fill control (choices 0 to 4)
  };

  MoveFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Translate by (-cx, -cy), scale by (1, 1), translate back, then by
  // (horizontal * scale, -(vertical * scale)).
  static AffineTransform Transform(const FilterRegion& region, double horizontal, double vertical);

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
  AffineTransform BuildTransform(const FilterRegion& region) const override;
};

}  // namespace kelv
