// The size filter (BMPSizeCF, "Stretch/Shrink"): stretches or shrinks the selected
// area by percentages about the centre of its bounds.
#pragma once

#include "colorfilters/geometric_filter.h"

namespace kelv {

class SizeFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kHorizontal = 0,  // percent
    kVertical = 1,    // percent
    kLockAspect = 2,  // check box; only the page reads it
    kFill = 3,        // the five records of the fill control (choices 0, 1, 2, 3, 5)
  };

  SizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Translate by (-cx, -cy), scale by (horizontal * 0.01, vertical * 0.01), translate
  // back.
  static AffineTransform Transform(const FilterRegion& region, double horizontal, double vertical);

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
  AffineTransform BuildTransform(const FilterRegion& region) const override;
};

}  // namespace kelv
