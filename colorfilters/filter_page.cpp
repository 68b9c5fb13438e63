// The color filter page base.
#include "colorfilters/filter_page.h"

#include "server/settings_array.h"

namespace kelv {

// Moves values between dialog controls and setting records for the pages built on this base.
// Storing goes through StoreRecord, which takes type, range and continuity from the row and the
// enabled flag from the control's window. Loading a check box sets both its tick and its enabled
// state from the record. InitialColour reorders four rows from red, green, blue, alpha to the
// layout of Pixel64.
Pixel64 InitialColour(const SettingRow* four) {
  auto channel = [four](int i) { return static_cast<uint16_t>(four[i].value); };
  return Pixel64{channel(2), channel(1), channel(0), channel(3)};
}

void FilterPage::SetCheck(int id, bool checked) {
  CheckDlgButton(window(), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool FilterPage::IsChecked(int id) const {
  return IsDlgButtonChecked(window(), id) == BST_CHECKED;
}

void FilterPage::StoreCheck(const SettingRow& row, SettingValue* values) const {
  const int id = row.control.id;
  StoreRecord(row, values, IsChecked(id) ? 1 : 0, GetDlgItem(window(), id));
}

void FilterPage::LoadCheck(const SettingRow& row, const SettingValue* values) {
  const int id = row.control.id;
  const SettingValue& record = values[row.index];
  // A real record leaves the box clear, even when its value is 1.0.
  SetCheck(id, record.type == kSettingInteger && record.integer.value != 0);
  EnableFromRecord(GetDlgItem(window(), id), record);
}

void FilterPage::StoreRecord(const SettingRow& row, SettingValue* values, double value,
                             HWND control) const {
  // Without a control window the record counts as enabled.
  const bool enabled = !control || IsWindowEnabled(control);
  if (row.type == kSettingReal) {
    SetRealSetting(values[row.index], value, row.minimum, row.maximum, row.continuous, enabled);
  } else {
    SetIntegerSetting(values[row.index], static_cast<int32_t>(value),
                      static_cast<int32_t>(row.minimum), static_cast<int32_t>(row.maximum),
                      row.continuous, enabled);
  }
}

}  // namespace kelv
