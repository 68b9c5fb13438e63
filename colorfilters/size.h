// The size filter (BMPSizeCF, "Stretch/Shrink"): stretches or shrinks the selected
// area by percentages about the centre of its bounds.
#pragma once

#include "colorfilters/geometric_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// A scale in percent, in a numeric field storing an integer record.
constexpr SettingRow SizePercentRow(uint32_t index, const char* name, const char* meaning,
                                    int32_t field) {
  return {.index = index,
          .name = name,
          .meaning = meaning,
          .type = kSettingInteger,
          .value = 200,
          .minimum = 5,
          .maximum = 6400,
          .continuous = 1,
          .flags = kRowStoredByControl | kRowIntegerField,
          .unit = "%",
          .control = Field(field, 0, 1.0, 100.0)};
}

class SizeFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kHorizontal = 0,  // percent
    kVertical = 1,    // percent
    kLockAspect = 2,  // check box; only the page reads it
    kFill = 3,        // the five records of the fill control (choices 0, 1, 2, 3, 5)
  };
  // Dialog 123: the percentages in numeric fields (step 1, page 100), used as they
  // stand, "Lock Aspect Ratio" and the host's fill control.
  static constexpr SettingRow kRows[] = {
      SizePercentRow(kHorizontal, "horizontal", "width in percent", IDC_SIZE_HORIZONTAL),
      SizePercentRow(kVertical, "vertical", "height in percent", IDC_SIZE_VERTICAL),
      {.index = kLockAspect,
       .name = "lock",
       .meaning = "1: the height follows the width",
       .type = kSettingInteger,
       .value = 0,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_SIZE_LOCK)},
      FillRow(kFill, 0, IDC_SIZE_FILL),
      FillRow(kFill, 1),
      FillRow(kFill, 2),
      FillRow(kFill, 3),
      FillRow(kFill, 4),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  SizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Translate by (-cx, -cy), scale by (horizontal * 0.01, vertical * 0.01), translate
  // back.
  static AffineTransform Transform(const FilterRegion& region, double horizontal, double vertical);

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
  AffineTransform BuildTransform(const FilterRegion& region) const override;
};

}  // namespace kelv
