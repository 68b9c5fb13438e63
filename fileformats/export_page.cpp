// The option page of the export filters.
#include "fileformats/export_page.h"

#include "server/settings_array.h"
#include "win32/user.h"

namespace kelv {

// Ties each choice row to a pair of radio buttons and carries its 0 or 1 between dialog and
// settings array. The constructor collects the pairs; StoreControls and LoadControls walk them
// once the base page has succeeded. Each pair points into the request's rows, so those rows must
// outlive the page.
ExportPage::ExportPage(const PageRequest& request) : OptionPage(request) {
  numericContinuous_ = 0;
  for (const SettingRow& row : request.rows) {
    if (row.control.kind != kControlChoice) continue;
    choices_.push_back(RadioChoice{row.control.id, row.control.id + 1, &row});
  }
}

void ExportPage::InitControls() {
  for (const RadioChoice& c : choices_) CheckRadioButton(window(), c.off, c.on, c.off);
}

HRESULT ExportPage::StoreControls(SettingValue* values) {
  HRESULT result = OptionPage::StoreControls(values);
  if (FAILED(result)) return result;
  for (const RadioChoice& c : choices_) {
    if (!InRange(static_cast<int>(c.row->index))) continue;
    const bool on = IsDlgButtonChecked(window(), c.on) == BST_CHECKED;
    // The enabled state comes from the checked button of the pair; a button the dialog lacks
    // counts as enabled.
    HWND button = GetDlgItem(window(), on ? c.on : c.off);
    SetIntegerSetting(values[c.row->index], on ? 1 : 0, static_cast<int32_t>(c.row->minimum),
                      static_cast<int32_t>(c.row->maximum), c.row->continuous,
                      !button || IsWindowEnabled(button));
  }
  return S_OK;
}

HRESULT ExportPage::LoadControls(const SettingValue* values) {
  HRESULT result = OptionPage::LoadControls(values);
  if (FAILED(result)) return result;
  for (const RadioChoice& c : choices_) {
    if (!InRange(static_cast<int>(c.row->index))) continue;
    const SettingValue& record = values[c.row->index];
    // A record of another type shows as off, like a stored 0.
    const bool on = record.type == kSettingInteger && record.integer.value != 0;
    CheckRadioButton(window(), c.off, c.on, on ? c.on : c.off);
    EnableFromRecord(GetDlgItem(window(), c.off), record);
    EnableFromRecord(GetDlgItem(window(), c.on), record);
  }
  return S_OK;
}

}  // namespace kelv
