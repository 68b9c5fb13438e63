// The transition page base.
#include "transitions/transition_page.h"

#include "server/settings_array.h"
#include "win32/user.h"

namespace kelv {

// Keeps pairs of radio buttons in step with 0/1 integer records, on top of what the base page does
// for its own controls. A pair starts at its initial value, and loading a record then overrides
// it. Storing and loading run the base first and return its result, whatever the radios do.
void TransitionPage::Check(const RadioPair& pair, bool one) {
  CheckDlgButton(window(), pair.idForZero, one ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(window(), pair.idForOne, one ? BST_CHECKED : BST_UNCHECKED);
}

void TransitionPage::InitControls() {
  for (const RadioPair& pair : radios_) Check(pair, pair.initial != 0);
}

HRESULT TransitionPage::StoreControls(SettingValue* values) {
  HRESULT hr = OptionPage::StoreControls(values);
  for (const RadioPair& pair : radios_) {
    // The setting is an index into values, so it is checked before use.
    if (!InRange(pair.setting)) continue;
    HWND one = GetDlgItem(window(), pair.idForOne);
    const bool checked = IsDlgButtonChecked(window(), pair.idForOne) == BST_CHECKED;
    // If the button is missing, the record is stored with the enabled argument true.
    SetIntegerSetting(values[pair.setting], checked ? 1 : 0, 0, 1, 0, !one || IsWindowEnabled(one));
  }
  return hr;
}

HRESULT TransitionPage::LoadControls(const SettingValue* values) {
  HRESULT hr = OptionPage::LoadControls(values);
  for (const RadioPair& pair : radios_) {
    if (!InRange(pair.setting)) continue;
    const SettingValue& record = values[pair.setting];
    if (record.type != kSettingInteger) continue;
    Check(pair, record.integer.value != 0);
    EnableFromRecord(GetDlgItem(window(), pair.idForZero), record);
    EnableFromRecord(GetDlgItem(window(), pair.idForOne), record);
  }
  return hr;
}

}  // namespace kelv
