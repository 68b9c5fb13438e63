// The size filter.
#include "colorfilters/size.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

SizeFilter::SizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GeometricFilter(outer, descriptor, kRows, kFill) {}

AffineTransform SizeFilter::Transform(const FilterRegion& region, double horizontal,
                                      double vertical) {
  const double cx = CentreX(region);
  const double cy = CentreY(region);
  return AffineTransform::Translation(-cx, -cy)
      .Then(AffineTransform::Scaling(horizontal * 0.01, vertical * 0.01))
      .Then(AffineTransform::Translation(cx, cy));
}

AffineTransform SizeFilter::BuildTransform(const FilterRegion& region) const {
  return Transform(region, IntegerUnclamped(kRows[kHorizontal]),
                   IntegerUnclamped(kRows[kVertical]));
}

namespace {

const SettingRow& kLockRow = SizeFilter::kRows[SizeFilter::kLockAspect];
const SettingRow& kFillRow = SizeFilter::kRows[SizeFilter::kFill];

// The percentages are the framework's; the fill control offers modes 0, 1, 2, 3 and 5.
class SizePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kLockRow); }
  void AttachHostControls() override {
    AttachFillControl(kFillRow.control.id, kSizeRotateFillChoices);
  }
  HRESULT StoreControls(SettingValue* values) override {
    FilterPage::StoreControls(values);
    StoreCheck(kLockRow, values);
    return StoreFillControl(kFillRow.control.id, values + kFillRow.index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    FilterPage::LoadControls(values);
    LoadCheck(kLockRow, values);
    return LoadFillControl(kFillRow.control.id, values + kFillRow.index);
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

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPSizeCF, SizeFilter, 0x10000, IDS_CF_SIZE, IDD_SIZE, IDB_CF_SIZE)

}  // namespace kelv
