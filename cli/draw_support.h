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

// NAME=VALUE texts (--set, --brush-set) into an object's settings, in order, made as a
// user makes them: the page is built headless; a setting shown in a field, on a slider or
// by a check box is typed, dragged or clicked there, so the page reacts as it does to a
// user (the brushes' locked height follows a new width); any other setting is changed in
// the records the page shows and handed back into the page. The page stores the result
// into the object's settings before it is destroyed. A value the row refuses, or a
// control the page keeps disabled, fails with a message that names the setting.
host::Status ApplySettingTexts(IPluginOptions* object, const std::string& name,
                               const std::vector<std::string>& texts);

}  // namespace kelv::cli
