// A tool's settings stored in a file, so that kelvane draw --replay can draw the object
// again: {"tool": ..., "settings": [{"type": T, "continuous": C, "enabled": E, ...}]}
// with each record's value in the form of its type (integer value, minimum, maximum;
// six integers; real value, minimum, maximum; bytes in hexadecimal; text).
#pragma once

#include <string>

#include "host/apply_driver.h"
#include "server/plugin_interfaces.h"

namespace kelv::cli {

// The tool's current settings (as its page reads them) into path; false with a message.
bool WriteSettingsJson(const std::string& path, IPluginOptions* tool, const std::string& toolName,
                       std::string& error);

// Reads what WriteSettingsJson wrote; false with a message.
bool ReadSettingsJson(const std::string& path, std::string& toolName, host::SettingList& out,
                      std::string& error);

}  // namespace kelv::cli
