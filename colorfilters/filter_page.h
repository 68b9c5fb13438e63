// The color filter page base: an option page with the check box helpers the filter
// pages share. Each filter's page class derives from it and lives with its filter.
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
  // An integer record 0/1 (minimum 0, maximum 1, not continuous) from check box id, its
  // enabled flag from the box's window.
  void StoreCheck(int id, SettingValue& record) const;
  // Ticks the box when the record holds a nonzero integer; enables it from the record.
  void LoadCheck(int id, const SettingValue& record);
};

// trunc(value) as a slider position; values beyond any slider's range (or not a number)
// are held to the int range first.
int32_t TruncToSlider(double value);

// Builds page class Page for a plug-in's request; null when memory runs out.
template <class Page>
OptionPage* MakeFilterPage(const PageRequest& request) {
  return new (std::nothrow) Page(request);
}

}  // namespace kelv
