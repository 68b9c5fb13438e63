// The page of every plug-in without settings (dialog 151): one centred text, "No
// settings to configure", stretched over the whole page whenever the page is sized.
#pragma once

#include "ui/option_page.h"

namespace kelv {

class NoSettingsPage : public OptionPage {
 public:
  using OptionPage::OptionPage;

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace kelv
