// The host's view of the installed plug-ins: the list under
// HKEY_LOCAL_MACHINE\SOFTWARE\TALIX\Movra20\Plugins, registration of a module, object
// creation by CLSID, and a description of each plug-in read through its interfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

enum class PluginKindName {
  kImport,
  kExport,
  kTool,
  kBrush,
  kColorFilter,
  kTransition,
  kSelection,
  kUnknown
};

// The kind a categoryFlags word stands for.
PluginKindName KindFromCategory(uint32_t categoryFlags);
const char* KindName(PluginKindName kind);
std::optional<PluginKindName> ParseKindName(const std::string& text);

// One value of the plug-in list: CLSID string -> version-independent ProgID.
struct RegisteredPlugin {
  CLSID clsid{};
  std::string clsidString;
  std::string progId;
};

struct Status {
  bool ok = true;
  std::string message;  // one line, for the user, when !ok
  static Status Error(std::string text) { return Status{false, std::move(text)}; }
};

// The registered plug-ins in registry order; an error when the registry cannot be read.
Status ListRegisteredPlugins(std::vector<RegisteredPlugin>& out);

// Loads the module and calls its DllRegisterServer / DllUnregisterServer, each in one
// registry transaction. A registration's last write is the registry stamp
// "registration MODULEPATH" naming the module file's path, size and modification time.
Status RegisterModule(const std::string& modulePath);
Status UnregisterModule(const std::string& modulePath);

// A library built beside the running program, or installed next to it (../lib,
// ../lib64, ../lib/x86_64-linux-gnu): the first that exists, else the one beside it.
std::string LibraryBesideProgram(const std::string& fileName);
// The module built beside the running program (or installed next to it).
std::string DefaultModulePath();

// Registers the default module when no plug-in is registered yet, or when the module
// the registry names is gone (with a note). A module the registry names whose stamp is
// missing or describes another file is asked what its registration would still write,
// and registered again (with a note when something was missing).
Status EnsurePluginsRegistered();

// Makes the folder of $KELVANE_REGISTRY when it does not exist yet (with a note).
Status PrepareRegistryFolder();

// Where the catalog's notes go (one line each, for the user); none by default.
using NoteSink = void (*)(const std::string& text);
void SetNoteSink(NoteSink sink);

// Creates an object of a registered class and asks it for iid.
HRESULT CreatePlugin(const CLSID& clsid, REFIID iid, void** out);

// What a plug-in tells about itself through its common and kind operations.
struct PluginDescription {
  RegisteredPlugin registration;
  PluginKindName kind = PluginKindName::kUnknown;
  uint32_t categoryFlags = 0;
  uint32_t documentTypes = 0;
  std::string name;          // empty for tools
  std::string modeNames[3];  // tools: draw, selection, path
  uint32_t settingCount = 0;
  // The object offers the interface its kind works through (false for a class that is
  // listed but not built yet).
  bool ready = false;
  // File filters only.
  std::string typeDescription;
  std::string typeExtension;
  int32_t exportFlag = 0;
  std::optional<std::string> counterpart;  // CLSID string
  std::vector<uint32_t> capabilities;      // export filters: 12 values
  // Tools only.
  int32_t toolFlags[2] = {0, 0};
};

Status DescribePlugin(const RegisteredPlugin& plugin, PluginDescription& out);

// The name a user knows the plug-in by: its display name, or for tools the draw-mode
// name.
std::string DisplayName(const PluginDescription& description);

// Finds a plug-in by ProgID word, full ProgID (with or without the version) or display
// name (any mode name for tools), case-insensitively. A name that two plug-ins share is
// an error that lists them, unless kind picks one of them.
Status FindPlugin(const std::string& query, PluginDescription& out,
                  std::optional<PluginKindName> kind = std::nullopt);

std::string ClsidToString(const CLSID& clsid);

}  // namespace kelv::host
