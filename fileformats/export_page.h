// The option page base of the export filters: file filter settings are choices as far
// as the host is concerned (continuous 0), and most of a format page is one pair of
// radio buttons for one setting.
#pragma once

#include <new>

#include "ui/option_page.h"

namespace kelv {

// A pair of radio buttons for an integer setting: `off` checked stores 0, `on`
// checked stores 1.
struct RadioChoice {
  int off;
  int on;
  uint32_t setting;
};

class ExportPage : public OptionPage {
 public:
  ExportPage(const PageRequest& request, std::span<const RadioChoice> choices,
             const PageControls& controls = {})
      : OptionPage(request, controls), choices_(choices) {
    numericContinuous_ = 0;
  }

 protected:
  // Every choice starts with its `off` button checked.
  void InitControls() override;
  // The table's sliders and fields, then each choice: 1 when `on` is checked, else 0
  // (bounds 0 and 1), enabled as its buttons are.
  HRESULT StoreControls(SettingValue* values) override;
  // `on` is checked when the record holds a nonzero integer; the buttons are enabled
  // from the record.
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  std::span<const RadioChoice> choices_;
};

// Builds page class Page for a request; null when memory runs out.
template <class Page>
OptionPage* MakeExportPage(const PageRequest& request) {
  return new (std::nothrow) Page(request);
}

}  // namespace kelv
