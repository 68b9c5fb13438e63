// The size filter.
#include "colorfilters/size.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

SizeFilter::SizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kFill) {
  InitIntegerSetting(kHorizontal, 200, 5, 6400, true);
  InitIntegerSetting(kVertical, 200, 5, 6400, true);
  InitIntegerSetting(kLockAspect, 0, 0, 1, false);
}

AffineTransform SizeFilter::Transform(const FilterRegion& region, double horizontal,
                                      double vertical) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Scaling(horizontal * 0.01, vertical * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform SizeFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, IntegerSetting(kHorizontal, 200), IntegerSetting(kVertical, 200));
}

namespace {

// Dialog 123: the percentages in numeric fields (step 1, page 100), "Lock Aspect
// Ratio" and the host's fill control over static 1171 with modes 0, 1, 2, 3 and 5.
const FieldSpec kSizeFields[] = {
    {IDC_SIZE_HORIZONTAL, SizeFilter::kHorizontal, 5, 6400, 200, 0, 1.0, 100.0, 0, true},
    {IDC_SIZE_VERTICAL, SizeFilter::kVertical, 5, 6400, 200, 0, 1.0, 100.0, 0, true},
};

class SizePage : public FilterPage {
 public:
  explicit SizePage(const PageRequest& request)
      : FilterPage(request, PageControls{{}, kSizeFields, {}, {}}) {}

 protected:
  void InitControls() override { SetCheck(IDC_SIZE_LOCK, false); }
  void AttachHostControls() override { AttachFillControl(IDC_SIZE_FILL, kSizeRotateFillChoices); }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    StoreCheck(IDC_SIZE_LOCK, values[SizeFilter::kLockAspect]);
    return StoreFillControl(IDC_SIZE_FILL, values + SizeFilter::kFill);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    LoadCheck(IDC_SIZE_LOCK, values[SizeFilter::kLockAspect]);
    return LoadFillControl(IDC_SIZE_FILL, values + SizeFilter::kFill);
  }
  // Ticking the lock copies the horizontal percentage into the vertical field and
  // disables it; unticking enables it again. While locked the vertical percentage
  // follows the horizontal one, so the ratio stays locked.
  void OnControlChanged(int id) override {
    NumberEdit* horizontal = Field(IDC_SIZE_HORIZONTAL);
    NumberEdit* vertical = Field(IDC_SIZE_VERTICAL);
    if (!horizontal || !vertical) return;
    const bool locked = IsChecked(IDC_SIZE_LOCK);
    if (id == IDC_SIZE_LOCK) {
      if (locked) vertical->SetNumber(horizontal->GetNumber(), FALSE);
      if (vertical->window()) EnableWindow(vertical->window(), locked ? FALSE : TRUE);
    } else if (id == IDC_SIZE_HORIZONTAL && locked) {
      vertical->SetNumber(horizontal->GetNumber(), FALSE);
    }
  }
};

}  // namespace

OptionPage* SizeFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<SizePage>(PageRequestFor(site));
}

}  // namespace kelv
