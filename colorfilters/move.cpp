// The move filter.
#include "colorfilters/move.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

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

namespace {

// Dialog 113: the offsets in numeric fields (step 1, page 10) and the host's fill
// control ("Replace Options") over static 1207 with modes 0 to 4.
const FieldSpec kMoveFields[] = {
    {IDC_MOVE_HORIZONTAL, MoveFilter::kHorizontal, -4000, 4000, 0, 0, 1.0, 10.0, 0, true},
    {IDC_MOVE_VERTICAL, MoveFilter::kVertical, -4000, 4000, 0, 0, 1.0, 10.0, 0, true},
};

class MovePage : public FilterPage {
 public:
  explicit MovePage(const PageRequest& request)
      : FilterPage(request, PageControls{{}, kMoveFields, {}, {}}) {}

 protected:
  void AttachHostControls() override { AttachFillControl(IDC_MOVE_FILL, kMoveFillChoices); }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    return StoreFillControl(IDC_MOVE_FILL, values + MoveFilter::kFill);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    return LoadFillControl(IDC_MOVE_FILL, values + MoveFilter::kFill);
  }
};

}  // namespace

OptionPage* MoveFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<MovePage>(PageRequestFor(site));
}

}  // namespace kelv
