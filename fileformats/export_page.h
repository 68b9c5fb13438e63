// The option page of the export filters, built from the filter's rows: file filter
// settings are choices as far as the host is concerned (continuous 0), and most of a
// format page is one pair of radio buttons for one setting.
#pragma once

#include <new>
#include <vector>

#include "ui/option_page.h"

namespace kelv {

class ExportPage : public OptionPage {
 public:
  // The rows' sliders come from the page framework; every row whose control is a choice
  // is a pair of radio buttons, the control's id for 0 and the next id for 1.
  explicit ExportPage(const PageRequest& request);

 protected:
  // Every choice starts with its `off` button checked.
  void InitControls() override;
  // The sliders and fields, then each choice: 1 when `on` is checked, else 0 (with the
  // row's bounds), enabled as its buttons are.
  HRESULT StoreControls(SettingValue* values) override;
  // `on` is checked when the record holds a nonzero integer; the buttons are enabled
  // from the record.
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  // A pair of radio buttons for an integer setting: `off` checked stores 0, `on`
  // checked stores 1.
  struct RadioChoice {
    int off;
    int on;
    const SettingRow* row;
  };
  std::vector<RadioChoice> choices_;
};

// Builds the export page for a request; null when memory runs out.
inline OptionPage* MakeExportPage(const PageRequest& request) {
  return new (std::nothrow) ExportPage(request);
}

}  // namespace kelv
