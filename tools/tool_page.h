// The page of the tools whose settings hold their last drawn object (page 151, "No
// settings to configure"): reading it gives each record that is not yet of its declared
// type the declared empty record.
#pragma once

#include "ui/no_settings_page.h"

namespace kelv {

class ToolPage final : public NoSettingsPage {
 public:
  explicit ToolPage(const PageRequest& request);

 protected:
  HRESULT StoreControls(SettingValue* values) override;

 private:
  SettingRows rows_;
};

}  // namespace kelv
