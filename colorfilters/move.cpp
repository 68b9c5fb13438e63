// The move filter.
#include "colorfilters/move.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

// Shifts the region by two pixel offsets, leaving the resampling and fill handling to
// GeometricFilter. The constructor passes it the setting table and the position of the first fill
// record; BuildTransform later reads the offsets from the settings and has Transform turn them
// into a matrix. The option page stores and loads the same records, adding the fill control to
// what its base class handles.
MoveFilter::MoveFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kRows, kFill) {}

AffineTransform MoveFilter::Transform(const FilterRegion& region, double horizontal,
                                      double vertical) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  const double sc = region.scale;
  // The two centre translations cancel around the unit scaling, so only the last step moves
  // anything. Horizontal 10 and vertical 5 at scale 0.5 give a shift of (5, -2.5); the sign flips
  // because rows grow downward while the setting counts upward.
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Scaling(1.0, 1.0))
      .Then(AffineTransform::Translation(cx, cy))
      .Then(AffineTransform::Translation(horizontal * sc, -(vertical * sc)));
}

AffineTransform MoveFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, IntegerUnclamped(kRows[kHorizontal]),
                   IntegerUnclamped(kRows[kVertical]));
}

namespace {

// Enum value and position in kRows must agree: two offset rows come first, so kRows[2] is the
// first fill record, the one row of the five given the control id.
const SettingRow& kFillRow = MoveFilter::kRows[MoveFilter::kFill];

// The offsets are the framework's; the fill control offers modes 0 to 4.
class MovePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void AttachHostControls() override { AttachFillControl(kFillRow.control.id, kMoveFillChoices); }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    // The pointer addresses the first of five consecutive fill records, so those rows must stay
    // together.
    return StoreFillControl(kFillRow.control.id, values + kFillRow.index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    return LoadFillControl(kFillRow.control.id, values + kFillRow.index);
  }
};

}  // namespace

OptionPage* MoveFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<MovePage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPMoveCF, MoveFilter, 0x10000, IDS_CF_MOVE, IDD_MOVE, IDB_CF_MOVE)

}  // namespace kelv
