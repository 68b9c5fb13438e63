// Listing and describing plug-ins as text or JSON (shared with the demo).
#pragma once

#include <string>
#include <vector>

#include "host/plugin_catalog.h"
#include "host/setting_list.h"
#include "host/setting_text.h"

namespace kelv::cli {

std::string PluginListText(const std::vector<host::PluginDescription>& plugins);
std::string PluginListJson(const std::vector<host::PluginDescription>& plugins);
// What info tells of a plug-in's settings: the rows it declares (if any) and the records
// its option page shows (or, without a readable page, the records it holds).
struct PluginSettings {
  host::SettingGuide guide;
  host::SettingList records;
};
bool ReadPluginSettings(const host::PluginDescription& plugin, PluginSettings& out,
                        std::string& error);

// With settings, every setting is listed: index, name, type, default, range, unit and
// meaning from the rows; index, type, value and range from the records for the rest.
std::string PluginInfoText(const host::PluginDescription& plugin,
                           const PluginSettings* settings = nullptr);
std::string PluginInfoJson(const host::PluginDescription& plugin,
                           const PluginSettings* settings = nullptr);

// Describes every registered plug-in (optionally of one kind); false and a message when
// the registry or a plug-in cannot be read.
bool DescribeAll(std::vector<host::PluginDescription>& out, const host::PluginKindName* kind,
                 std::string& error);

}  // namespace kelv::cli
