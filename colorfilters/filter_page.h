// The color filter page base: an option page with the check box and record helpers the
// filter pages share. Each filter's page class derives from it and lives with its filter.
#pragma once

#include <new>

#include "ui/option_page.h"

namespace kelv {

class FilterPage : public OptionPage {
 public:
  using OptionPage::OptionPage;

 protected:
  // Ticks or clears check box id.
  void SetCheck(int id, bool checked);
  bool IsChecked(int id) const;
  // The check box of a declared setting (its control id): ticked as the row's initial
  // value says.
  void InitCheck(const SettingRow& row) { SetCheck(row.control.id, row.value != 0); }
  // The row's record 0/1 (its range and continuity) from its check box, the enabled flag
  // from the box's window.
  void StoreCheck(const SettingRow& row, SettingValue* values) const;
  // Ticks the box when the row's record holds a nonzero integer; enables it from the
  // record.
  void LoadCheck(const SettingRow& row, const SettingValue* values);
  // Writes value into the row's record as the row's type (an integer truncated), with the
  // row's range and continuity, enabled as the control's window is.
  void StoreRecord(const SettingRow& row, SettingValue* values, double value, HWND control) const;
};

// The initial colour of four consecutive rows: red, green, blue and alpha.
Pixel64 InitialColour(const SettingRow* four);

// Builds page class Page for a plug-in's request; null when memory runs out.
template <class Page>
OptionPage* MakeFilterPage(const PageRequest& request) {
  return new (std::nothrow) Page(request);
}

}  // namespace kelv
