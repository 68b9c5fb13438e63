// The rotate filter (BMPRotateCF): turns the selected area by an angle about the centre
// of its bounds, with a zoom.
#pragma once

#include "colorfilters/geometric_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

class RotateFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kAngle = 0,  // degrees
    kZoom = 1,   // percent
    kFill = 2,   // the five records of the fill control (choices 0, 1, 2, 3, 5)
  };
  // Dialog 124: the angle in a numeric field (one decimal, step 1, page 10), the zoom on
  // a slider that holds 10000 * log10(zoom) (5.0003% to 10000%, page 100) with a label of
  // five significant digits and "%", and the host's fill control. Both reals are used as
  // they stand, a NaN included.
  static constexpr SettingRow kRows[] = {
      {.index = kAngle,
       .name = "angle",
       .meaning = "turn of the selected area",
       .type = kSettingReal,
       .value = 0.0,
       .minimum = 0.0,
       .maximum = 7200.0,
       .continuous = 1,
       .flags = kRowStoredByControl | kRowPassesNaN,
       .unit = "degrees",
       .shownDecimals = 1,
       .control = Field(IDC_ROTATE_ANGLE, 1, 1.0, 10.0)},
      {.index = kZoom,
       .name = "zoom",
       .meaning = "scale in percent",
       .type = kSettingReal,
       .value = 100.0,
       .minimum = 0.05,
       .maximum = 10000.0,
       .continuous = 1,
       .flags = kRowPassesNaN,
       .unit = "%",
       .control = WithLabel(WithRange(Slider(IDC_ROTATE_ZOOM, 100), 6990, 40000, 20000),
                            IDC_ROTATE_ZOOM_LABEL, 1, 5, kNumberSignificant | kNumberPercent)},
      FillRow(kFill, 0, IDC_ROTATE_FILL),
      FillRow(kFill, 1),
      FillRow(kFill, 2),
      FillRow(kFill, 3),
      FillRow(kFill, 4),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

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
