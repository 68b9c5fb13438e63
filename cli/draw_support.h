// What kelvane draw and kelvane stroke share: creating the tool and the brush, their
// settings from the command line, and writing selections and paths.
#pragma once

#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "host/drawing_host.h"
#include "host/path_text.h"
#include "host/plugin_catalog.h"
#include "server/plugin_interfaces.h"

namespace kelv::cli {

// The message for a plug-in operation that answered E_NOTIMPL, else for a failure.
std::string FailureText(const std::string& name, const std::string& what, HRESULT hr);

// Creates the registered plug-in named by query, which must be of the kind, and gives
// it its host context in the mode (category) given.
host::Status CreateKind(const std::string& query, host::PluginKindName kind, REFIID iid,
                        uint32_t category, host::ComPtr<IPluginOptions>& out, std::string& name);

// NAME=VALUE texts (--set, --brush-set) into an object's settings. The one place the
// command line turns such texts into records: the settings the page shows, changed by
// SettingList::ApplyOverride (INDEX=VALUE), given back with SetSettings.
host::Status ApplySettingTexts(IPluginOptions* object, const std::string& name,
                               const std::vector<std::string>& texts);

}  // namespace kelv::cli
