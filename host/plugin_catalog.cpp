// The installed plug-ins, as the host finds them through the registry.
#include "host/plugin_catalog.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace kelv::host {
namespace {

constexpr const char* kPluginListKey = "SOFTWARE\\TALIX\\Movra20\\Plugins";

struct KindRow {
  PluginKindName kind;
  const char* name;
  const IID* work;  // the interface that does the kind's work
};
constexpr KindRow kKinds[] = {
    {PluginKindName::kImport, "import", &IID_IBitmapImportFilter},
    {PluginKindName::kExport, "export", &IID_IBitmapExportFilter},
    {PluginKindName::kTool, "tool", &IID_IBitmapTool},
    {PluginKindName::kBrush, "brush", &IID_IBitmapPixelFilter},
    {PluginKindName::kColorFilter, "colorfilter", &IID_IBitmapColorFilter},
    {PluginKindName::kTransition, "transition", &IID_IBitmapEffect},
    {PluginKindName::kSelection, "selection", &IID_IBitmapEffect},
    {PluginKindName::kUnknown, "unknown", nullptr},
};

std::string Narrow(const WCHAR* text) {
  return kelv::WideToUtf8(text);
}

std::string RegistryReason(LONG status) {
  const char* detail = KelvRegistryLastError();
  if (detail && *detail) return detail;
  return "registry error " + std::to_string(status);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

PluginKindName KindFromCategory(uint32_t flags) {
  if (flags & kCategoryImport) return PluginKindName::kImport;
  if (flags & kCategoryExport) return PluginKindName::kExport;
  if (flags & kCategoryPixelFilter) return PluginKindName::kBrush;
  if (flags & (kCategoryDrawTool | kCategorySelectionTool | kCategoryPathTool)) {
    return PluginKindName::kTool;
  }
  if (flags & kCategoryColorFilterMask) return PluginKindName::kColorFilter;
  if (flags & kCategoryTransition) return PluginKindName::kTransition;
  if (flags & kCategorySelectionModifier) return PluginKindName::kSelection;
  return PluginKindName::kUnknown;
}

const char* KindName(PluginKindName kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return row.name;
  }
  return "unknown";
}

std::optional<PluginKindName> ParseKindName(const std::string& text) {
  std::string wanted = Lower(text);
  for (const KindRow& row : kKinds) {
    if (wanted == row.name && row.kind != PluginKindName::kUnknown) return row.kind;
  }
  return std::nullopt;
}

std::string ClsidToString(const CLSID& clsid) {
  WCHAR text[40] = {};
  StringFromGUID2(clsid, text, 40);
  return Narrow(text);
}

namespace {

// A registry batch for the length of a scope; a read or probe batch ends without
// keeping anything. Inside another batch it joins that one.
class RegistryBatch {
 public:
  explicit RegistryBatch(DWORD kind) : status_(KelvRegistryBeginBatch(kind)) {}
  ~RegistryBatch() {
    if (status_ == ERROR_SUCCESS) KelvRegistryEndBatch(FALSE, nullptr);
  }
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  LONG status() const { return status_; }
  bool owned() const { return status_ == ERROR_SUCCESS; }
  // Ends the batch, keeping its writes: ERROR_SUCCESS or why they were not kept.
  LONG Commit(DWORD* changes = nullptr) {
    if (!owned()) return ERROR_SUCCESS;
    status_ = ERROR_INVALID_FUNCTION;
    return KelvRegistryEndBatch(TRUE, changes);
  }

 private:
  LONG status_;
};

}  // namespace

Status ListRegisteredPlugins(std::vector<RegisteredPlugin>& out) {
  out.clear();
  // One snapshot: a registration under way in another process is seen whole or not at all.
  RegistryBatch snapshot(KELV_BATCH_READ);
  if (!snapshot.owned() && snapshot.status() != ERROR_BUSY) {
    return Status::Error("cannot read the registry: " + RegistryReason(snapshot.status()));
  }
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPluginListKey, 0, KEY_READ, &key);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS) {
    return Status::Error("cannot read the registry: " + RegistryReason(status));
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof(name);
    char data[512];
    DWORD dataLength = sizeof(data) - 1;
    DWORD type = REG_NONE;
    status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                           reinterpret_cast<BYTE*>(data), &dataLength);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status == ERROR_MORE_DATA) continue;  // not a value this module writes
    if (status != ERROR_SUCCESS) {
      RegCloseKey(key);
      return Status::Error("cannot read the registry: " + RegistryReason(status));
    }
    if (type != REG_SZ) continue;
    data[dataLength] = 0;
    RegisteredPlugin plugin;
    std::u16string wide = kelv::Utf8ToWide(name);
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &plugin.clsid))) continue;
    plugin.clsidString = name;
    plugin.progId = data;
    out.push_back(std::move(plugin));
  }
  RegCloseKey(key);
  return {};
}

namespace {

Status CallModuleEntry(const std::string& modulePath, const char* entry) {
  HMODULE module = LoadLibraryA(modulePath.c_str());
  if (!module) return Status::Error("cannot load the module " + modulePath);
  using EntryFunction = HRESULT(STDAPICALLTYPE*)();
  auto function =
      reinterpret_cast<EntryFunction>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
  Status result;
  if (!function) {
    result = Status::Error(modulePath + " has no " + entry);
  } else {
    HRESULT hr = function();
    if (FAILED(hr)) {
      char text[64];
      std::snprintf(text, sizeof(text), " failed (0x%08X)", static_cast<unsigned>(hr));
      result = Status::Error(std::string(entry) + text);
    }
  }
  FreeLibrary(module);
  return result;
}

// The stamp a registration leaves for its module, and what it holds: the module's
// path, size and modification time, so that a module built or installed again is asked
// about its registration once more.
std::string StampName(const std::string& modulePath) {
  return "registration " + modulePath;
}

std::optional<std::string> ModuleIdentity(const std::string& modulePath) {
  struct stat st;
  if (stat(modulePath.c_str(), &st) != 0) return std::nullopt;
  return modulePath + "\n" + std::to_string(st.st_size) + "\n" + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec);
}

// True when the module's stamp is there and still describes the file: nothing in the
// registry has changed since that module's whole registration was written.
bool StampMatches(const std::string& modulePath) {
  const std::optional<std::string> identity = ModuleIdentity(modulePath);
  if (!identity) return false;
  std::string stored(identity->size() + 1, '\0');
  DWORD size = static_cast<DWORD>(stored.size());
  if (KelvRegistryGetStamp(StampName(modulePath).c_str(), stored.data(), &size) != ERROR_SUCCESS) {
    return false;
  }
  return size == stored.size() && stored.compare(0, identity->size(), *identity) == 0;
}

// Runs a module's registration entry inside one write batch: its writes land together,
// or none of them when the entry or any write fails. A registration ends with the
// module's stamp, the last write of the batch, so that only a whole one leaves it.
Status RunInOneTransaction(const std::string& modulePath, const char* entry, const char* verb) {
  if (GetFileAttributesA(modulePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Status::Error("module not found: " + modulePath);
  }
  RegistryBatch batch(KELV_BATCH_WRITE);
  if (!batch.owned()) {
    return Status::Error(std::string("cannot ") + verb + " " + modulePath + ": " +
                         RegistryReason(batch.status()));
  }
  Status status = CallModuleEntry(modulePath, entry);
  if (!status.ok) return status;  // the batch rolls back
  if (std::strcmp(entry, "DllRegisterServer") == 0) {
    if (const std::optional<std::string> identity = ModuleIdentity(modulePath)) {
      // A failed write fails the batch, which the commit reports.
      KelvRegistrySetStamp(StampName(modulePath).c_str(), identity->c_str());
    }
  }
  if (LONG rc = batch.Commit(); rc != ERROR_SUCCESS) {
    return Status::Error(std::string("cannot ") + verb + " " + modulePath + ": " +
                         RegistryReason(rc));
  }
  return status;
}

// The number of writes the module's registration would make: 0 when its set is whole.
std::optional<DWORD> MissingRegistrations(const std::string& modulePath) {
  if (GetFileAttributesA(modulePath.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  RegistryBatch probe(KELV_BATCH_PROBE);
  if (!probe.owned()) return std::nullopt;
  if (!CallModuleEntry(modulePath, "DllRegisterServer").ok) return std::nullopt;
  DWORD changes = 0;
  if (probe.Commit(&changes) != ERROR_SUCCESS) return std::nullopt;
  return changes;
}

// The module a registered class names (its InprocServer32 default value), or "".
std::string ServerOf(const RegisteredPlugin& plugin) {
  std::string path = "CLSID\\" + plugin.clsidString + "\\InprocServer32";
  char data[1024];
  DWORD size = sizeof(data) - 1;
  DWORD type = REG_NONE;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return "";
  data[size] = 0;
  return data;
}

}  // namespace

Status RegisterModule(const std::string& modulePath) {
  return RunInOneTransaction(modulePath, "DllRegisterServer", "register");
}

Status UnregisterModule(const std::string& modulePath) {
  return RunInOneTransaction(modulePath, "DllUnregisterServer", "unregister");
}

std::string LibraryBesideProgram(const std::string& fileName) {
  char self[1024] = {};
  GetModuleFileNameA(nullptr, self, sizeof(self));
  std::string dir(self);
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
  const std::string candidates[] = {dir + "/" + fileName, dir + "/../lib/" + fileName,
                                    dir + "/../lib64/" + fileName,
                                    dir + "/../lib/x86_64-linux-gnu/" + fileName};
  for (const std::string& path : candidates) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      char real[1024];
      return realpath(path.c_str(), real) ? std::string(real) : path;
    }
  }
  return candidates[0];
}

std::string DefaultModulePath() {
  return LibraryBesideProgram("libkelvmain.so");
}

namespace {

NoteSink gNoteSink = nullptr;

void Note(const std::string& text) {
  if (gNoteSink) gNoteSink(text);
}

// The file the registry names as the server of plugin's class ("" when none).

}  // namespace

void SetNoteSink(NoteSink sink) {
  gNoteSink = sink;
}

Status PrepareRegistryFolder() {
  const char* named = std::getenv("KELVANE_REGISTRY");
  if (!named || !*named || std::strcmp(named, ":memory:") == 0) return {};
  const std::string path = named;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  const std::string folder = path.substr(0, slash);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return {};
  // Each missing folder on the way, as mkdir -p does.
  for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      return Status::Error("cannot make the registry's folder " + part + ": " +
                           std::strerror(errno));
    }
    if (at == std::string::npos) break;
  }
  Note("made the folder " + folder + " for the registry");
  return {};
}

Status EnsurePluginsRegistered() {
  std::vector<RegisteredPlugin> plugins;
  std::vector<std::string> modules;
  std::vector<std::string> unstamped;
  {
    // One snapshot for the list, the servers and the stamps.
    RegistryBatch snapshot(KELV_BATCH_READ);
    Status status = ListRegisteredPlugins(plugins);
    if (!status.ok) return status;
    for (const RegisteredPlugin& plugin : plugins) {
      // A class that lost its keys counts for the default module.
      std::string server = ServerOf(plugin);
      if (server.empty()) server = DefaultModulePath();
      if (std::find(modules.begin(), modules.end(), server) == modules.end()) {
        modules.push_back(server);
        if (!StampMatches(server)) unstamped.push_back(server);
      }
    }
  }
  if (plugins.empty()) return RegisterModule(DefaultModulePath());
  // A module that was moved or removed (an install in another place) leaves its classes
  // pointing at nothing: the module beside the program takes their place.
  const std::string server = ServerOf(plugins.front());
  const std::string here = DefaultModulePath();
  if (!server.empty() && GetFileAttributesA(server.c_str()) == INVALID_FILE_ATTRIBUTES &&
      here != server && GetFileAttributesA(here.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Status status = RegisterModule(here);
    if (status.ok) Note("the registered module " + server + " is gone; registered " + here);
    return status;
  }
  // Registrations are whole since they run in one transaction and leave a stamp, which any
  // later change to the registry removes. A module without its stamp (registered by an
  // older version or another host, rebuilt since, or the registry changed since) is asked
  // what its registration would still write: a registration or unregistration that an
  // older version was stopped in left part of a module behind.
  for (const std::string& module : unstamped) {
    // Loaded once for both the question and the registration.
    HMODULE held = LoadLibraryA(module.c_str());
    std::optional<DWORD> missing = MissingRegistrations(module);
    if (missing && *missing == 0) {
      // Whole: registered again only to leave the stamp (in vain where the registry
      // cannot be written, which then asks again next time).
      RegisterModule(module);
    } else if (missing) {
      Note("the registration of " + module + " was incomplete (" + std::to_string(*missing) +
           " entries missing, left by an interrupted register or unregister); registering it "
           "again");
      // A registry that cannot be written (a read-only file) still serves what it holds.
      if (Status repaired = RegisterModule(module); !repaired.ok) {
        Note(repaired.message);
      }
    }
    if (held) FreeLibrary(held);
  }
  return {};
}

HRESULT CreatePlugin(const CLSID& clsid, REFIID iid, void** out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out);
}

Status DescribePlugin(const RegisteredPlugin& plugin, PluginDescription& out) {
  out = PluginDescription{};
  out.registration = plugin;
  ComPtr<IPluginOptions> object;
  HRESULT hr = CreatePlugin(plugin.clsid, IID_IPluginOptions, object.put_void());
  if (FAILED(hr)) {
    char text[160];
    std::snprintf(text, sizeof(text), "cannot create %s (0x%08X)", plugin.progId.c_str(),
                  static_cast<unsigned>(hr));
    return Status::Error(text);
  }
  object->GetPluginType(&out.categoryFlags, &out.documentTypes);
  out.kind = KindFromCategory(out.categoryFlags);
  PluginNames names{};
  if (SUCCEEDED(object->GetNames(&names))) {
    out.name = Narrow(names.name);
    for (int i = 0; i < 3; ++i) out.modeNames[i] = Narrow(names.modeNames[i]);
  }
  object->GetSettingCount(&out.settingCount);
  for (const KindRow& row : kKinds) {
    if (row.kind != out.kind || !row.work) continue;
    ComPtr<IUnknown> work;
    const HRESULT answer = object->QueryInterface(*row.work, work.put_void());
    out.ready = SUCCEEDED(answer) && work;
  }

  if (out.kind == PluginKindName::kImport) {
    ComPtr<IBitmapImportFilter> filter;
    if (SUCCEEDED(object.As(IID_IBitmapImportFilter, filter))) {
      ImportTypeStrings strings{};
      if (SUCCEEDED(filter->GetTypeStrings(&strings))) {
        out.typeDescription = Narrow(strings.description);
        out.typeExtension = Narrow(strings.extension);
      }
      CLSID counterpart{};
      if (SUCCEEDED(filter->GetCounterpart(&counterpart)))
        out.counterpart = ClsidToString(counterpart);
    }
  } else if (out.kind == PluginKindName::kExport) {
    ComPtr<IBitmapExportFilter> filter;
    if (SUCCEEDED(object.As(IID_IBitmapExportFilter, filter))) {
      ExportTypeStrings strings{};
      if (SUCCEEDED(filter->GetTypeStrings(&strings))) {
        out.typeDescription = Narrow(strings.description);
        out.typeExtension = Narrow(strings.extension);
        out.exportFlag = strings.exportFlag;
      }
      CLSID counterpart{};
      if (SUCCEEDED(filter->GetCounterpart(&counterpart)))
        out.counterpart = ClsidToString(counterpart);
      uint32_t caps[12] = {};
      if (SUCCEEDED(filter->GetCapabilities(caps))) out.capabilities.assign(caps, caps + 12);
    }
  } else if (out.kind == PluginKindName::kTool) {
    ComPtr<IBitmapTool> tool;
    if (SUCCEEDED(object.As(IID_IBitmapTool, tool))) tool->GetToolFlags(out.toolFlags);
  }
  return {};
}

std::string DisplayName(const PluginDescription& d) {
  return d.kind == PluginKindName::kTool ? d.modeNames[0] : d.name;
}

Status FindPlugin(const std::string& query, PluginDescription& out,
                  std::optional<PluginKindName> kind) {
  std::vector<RegisteredPlugin> plugins;
  Status status = ListRegisteredPlugins(plugins);
  if (!status.ok) return status;
  std::string wanted = Lower(query);
  // ProgIDs first: they never need an object.
  for (const RegisteredPlugin& plugin : plugins) {
    std::string progId = Lower(plugin.progId);
    std::string word = progId.rfind("talix.", 0) == 0 ? progId.substr(6) : progId;
    if (wanted == progId || wanted == progId + "1.00" || wanted == word ||
        wanted == Lower(plugin.clsidString)) {
      return DescribePlugin(plugin, out);
    }
  }
  std::vector<PluginDescription> matches;
  for (const RegisteredPlugin& plugin : plugins) {
    PluginDescription candidate;
    if (!DescribePlugin(plugin, candidate).ok) continue;
    bool match = Lower(candidate.name) == wanted;
    for (const std::string& mode : candidate.modeNames) {
      match = match || (!mode.empty() && Lower(mode) == wanted);
    }
    if (match) matches.push_back(std::move(candidate));
  }
  if (matches.size() > 1 && kind) {
    std::erase_if(matches, [&](const PluginDescription& d) { return d.kind != *kind; });
  }
  if (matches.size() == 1) {
    out = std::move(matches.front());
    return {};
  }
  if (matches.empty()) return Status::Error("unknown plug-in '" + query + "'");
  // Several of the kind asked for, or of several kinds when none was asked for.
  std::string which;
  for (const PluginDescription& match : matches) {
    which +=
        (which.empty() ? "" : ", ") + match.registration.progId + " (" + KindName(match.kind) + ")";
  }
  return Status::Error("'" + query + "' names " + std::to_string(matches.size()) +
                       " plug-ins: " + which + "; give one of these ProgIDs");
}

}  // namespace kelv::host
