// The move filter (BMPMoveCF): shifts the selected area by a pixel offset.
#pragma once

#include "colorfilters/geometric_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// An offset in pixels, in a numeric field storing an integer record.
constexpr SettingRow MoveOffsetRow(uint32_t index, const char* name, const char* meaning,
                                   int32_t field) {
  return {.index = index,
          .name = name,
          .meaning = meaning,
          .type = kSettingInteger,
          .value = 0,
          .minimum = -4000,
          .maximum = 4000,
          .continuous = 1,
          .flags = kRowStoredByControl | kRowIntegerField,
          .unit = "px",
          .control = Field(field, 0, 1.0, 10.0)};
}

class MoveFilter : public GeometricFilter {
 public:
  enum Setting : uint32_t {
    kHorizontal = 0,  // pixels, positive moves right
    kVertical = 1,    // pixels, positive moves up
    kFill = 2,        // the five records of the fill control (choices 0 to 4)
  };
  // Dialog 113: the offsets in numeric fields (step 1, page 10), used as they stand, and
  // the host's fill control ("Replace Options").
  static constexpr SettingRow kRows[] = {
      MoveOffsetRow(kHorizontal, "horizontal", "offset to the right", IDC_MOVE_HORIZONTAL),
      MoveOffsetRow(kVertical, "vertical", "offset upward", IDC_MOVE_VERTICAL),
      FillRow(kFill, 0, IDC_MOVE_FILL),
      FillRow(kFill, 1),
      FillRow(kFill, 2),
      FillRow(kFill, 3),
      FillRow(kFill, 4),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  MoveFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Translate by (-cx, -cy), scale by (1, 1), translate back, then by
  // (horizontal * scale, -(vertical * scale)).
  static AffineTransform Transform(const FilterRegion& region, double horizontal, double vertical);

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
  AffineTransform BuildTransform(const FilterRegion& region) const override;
};

}  // namespace kelv
