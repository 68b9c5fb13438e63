// The color filter page base.
#include "colorfilters/filter_page.h"

#include "server/settings_array.h"

namespace kelv {

int32_t TruncToSlider(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

void FilterPage::SetCheck(int id, bool checked) {
  CheckDlgButton(window(), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool FilterPage::IsChecked(int id) const {
  return IsDlgButtonChecked(window(), id) == BST_CHECKED;
}

void FilterPage::StoreCheck(int id, SettingValue& record) const {
  HWND box = GetDlgItem(window(), id);
  SetIntegerSetting(record, IsChecked(id) ? 1 : 0, 0, 1, 0, !box || IsWindowEnabled(box));
}

void FilterPage::LoadCheck(int id, const SettingValue& record) {
  SetCheck(id, record.type == kSettingInteger && record.integer.value != 0);
  EnableFromRecord(GetDlgItem(window(), id), record);
}

}  // namespace kelv
