// Listing and describing plug-ins as text or JSON (shared with the demo).
#pragma once

#include <string>
#include <vector>

#include "host/plugin_catalog.h"

namespace kelv::cli {

std::string PluginListText(const std::vector<host::PluginDescription>& plugins);
std::string PluginListJson(const std::vector<host::PluginDescription>& plugins);
std::string PluginInfoText(const host::PluginDescription& plugin);
std::string PluginInfoJson(const host::PluginDescription& plugin);

// Describes every registered plug-in (optionally of one kind); false and a message when
// the registry or a plug-in cannot be read.
bool DescribeAll(std::vector<host::PluginDescription>& out, const host::PluginKindName* kind,
                 std::string& error);

}  // namespace kelv::cli
