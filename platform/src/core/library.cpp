// Modules: LoadLibraryA / FreeLibrary / GetProcAddress over dlopen, module handles and
// file names, and the registration of modules with their compiled resources.
//
// One entry per file, keyed by its real path, so that a module's own handle (from
// KelvRegisterModule, called by its ELF constructor) and the handle LoadLibraryA returns
// for the same file are the same value. An entry lives while LoadLibraryA references
// or a registration hold it; the program's entry lives for good.
#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "codepage.h"
#include "handle_table.h"
#include "library_paths.h"
#include "win32/kernel.h"
#include "win32/resource_data.h"

namespace {

using kelv::core::HandleTable;

struct ModuleEntry {
  std::string path;    // real path, UTF-8
  void* dl = nullptr;  // the dlopen handle behind the LoadLibraryA references
  uint32_t refs = 0;   // LoadLibraryA references
  bool registered = false;
  bool program = false;
  const kelv::res::ModuleResources* resources = nullptr;
};

struct ModuleState {
  // Guards the table. Never held across a call into the dynamic loader: module
  // constructors call KelvRegisterModule from inside dlopen.
  std::mutex mutex;
  // Serialises loading and unloading, like the loader lock of the original system.
  // Recursive because a module's constructor may load further modules.
  std::recursive_mutex loader;
  HandleTable<ModuleEntry> table{kelv::core::kModuleTag};
  std::unordered_map<std::string, uint32_t> byPath;
  uint32_t program = 0;
};

// Never destroyed: modules unregister from their ELF destructors after static
// destructors have run.
ModuleState& State() {
  static ModuleState& s = *new ModuleState;
  return s;
}

// The dynamic loader's last message for this thread; a plain array so that it needs no
// destructor.
thread_local char lastLoadError[512];

void SetLoadError(const char* text) {
  std::snprintf(lastLoadError, sizeof lastLoadError, "%s", text ? text : "");
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return {};
  return buffer;
}

HMODULE ToHandle(uint32_t value) {
  return HandleFromULong<HMODULE>(value);
}

// Table lookups and insertions; the caller holds the mutex.
ModuleEntry* FindLocked(HMODULE module) {
  return State().table.Find(module);
}

uint32_t FindOrAddLocked(const std::string& path) {
  ModuleState& s = State();
  auto it = s.byPath.find(path);
  if (it != s.byPath.end()) return it->second;
  ModuleEntry entry;
  entry.path = path;
  uint32_t handle = s.table.Add(std::move(entry));
  if (handle) s.byPath.emplace(path, handle);
  return handle;
}

void EraseIfUnusedLocked(uint32_t handle) {
  ModuleState& s = State();
  ModuleEntry* e = s.table.Find(handle);
  if (!e || e->program || e->registered || e->refs > 0 || e->dl) return;
  s.byPath.erase(e->path);
  s.table.Remove(handle);
}

std::string ProgramPath() {
  std::string path = RealPath("/proc/self/exe");
  return path.empty() ? std::string("/proc/self/exe") : path;
}

uint32_t ProgramHandle() {
  ModuleState& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (s.program) return s.program;
  }
  std::string path = ProgramPath();
  std::lock_guard lock(s.mutex);
  if (!s.program) {
    s.program = FindOrAddLocked(path);
    if (ModuleEntry* e = s.table.Find(s.program)) e->program = true;
  }
  return s.program;
}

// Whether symbol lies in the object of handle (dlsym also searches its dependencies).
bool ObjectOwns(void* handle, void* symbol) {
  link_map* own = nullptr;
  link_map* found = nullptr;
  Dl_info info;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !own) return false;
  if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP)) return false;
  return own == found;
}

bool InProgram(void* symbol) {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
    return false;
  return !map->l_name || !*map->l_name;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace kelv::core {

std::string PathOfAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return {};
  if (!map->l_name || !*map->l_name) return ProgramPath();
  std::string path = RealPath(map->l_name);
  return path.empty() ? std::string(map->l_name) : path;
}

}  // namespace kelv::core

using kelv::core::PathOfAddress;

extern "C" WINBASEAPI HINSTANCE KelvRegisterModule(const void* addressInModule,
                                                   const kelv::res::ModuleResources* resources) {
  if (!addressInModule) return nullptr;
  std::string path = PathOfAddress(addressInModule);
  if (path.empty()) return nullptr;
  uint32_t program = ProgramHandle();
  ModuleState& s = State();
  std::lock_guard lock(s.mutex);
  uint32_t handle = FindOrAddLocked(path);
  ModuleEntry* e = s.table.Find(handle);
  if (!e) return nullptr;
  e->registered = true;
  e->resources = resources;
  e->program = e->program || handle == program;
  return ToHandle(handle);
}

extern "C" WINBASEAPI void KelvUnregisterModule(HINSTANCE instance) {
  ModuleState& s = State();
  std::lock_guard lock(s.mutex);
  ModuleEntry* e = FindLocked(instance);
  if (!e) return;
  e->registered = false;
  e->resources = nullptr;
  EraseIfUnusedLocked(HandleToULong(instance));
}

extern "C" WINBASEAPI const kelv::res::ModuleResources* KelvModuleResources(HINSTANCE instance) {
  ModuleState& s = State();
  std::lock_guard lock(s.mutex);
  ModuleEntry* e = FindLocked(instance);
  return e ? e->resources : nullptr;
}

extern "C" WINBASEAPI HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLoadError("no file name");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = kelv::core::Cp1252ToUtf8(fileName);
  bool hasPath = name.find('/') != std::string::npos;
  ModuleState& s = State();
  uint32_t program = ProgramHandle();
  std::lock_guard loader(s.loader);

  if (hasPath) {
    std::string real = RealPath(name);
    if (real.empty()) {
      SetLoadError((name + ": " + std::strerror(errno)).c_str());
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    std::lock_guard lock(s.mutex);
    auto it = s.byPath.find(real);
    if (it != s.byPath.end()) {
      ModuleEntry* e = s.table.Find(it->second);
      if (e && (e->dl || it->second == program)) {
        ++e->refs;
        return ToHandle(it->second);
      }
    }
  }

  void* dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLoadError(dlerror());
    SetLastError(hasPath ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string real;
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
    real = RealPath(map->l_name);
    if (real.empty()) real = map->l_name;
  } else {
    real = ProgramPath();
  }

  void* duplicate = nullptr;
  uint32_t handle;
  {
    std::lock_guard lock(s.mutex);
    handle = FindOrAddLocked(real);
    ModuleEntry* e = s.table.Find(handle);
    if (!e) {
      duplicate = dl;
      handle = 0;
    } else {
      if (e->dl || handle == program) {
        duplicate = dl;  // the entry already holds the loader's reference
      } else {
        e->dl = dl;
      }
      ++e->refs;
    }
  }
  if (duplicate) dlclose(duplicate);
  if (!handle) {
    SetLoadError("too many modules");
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  SetLoadError(nullptr);
  return ToHandle(handle);
}

extern "C" WINBASEAPI BOOL FreeLibrary(HMODULE module) {
  ModuleState& s = State();
  std::lock_guard loader(s.loader);
  void* dl = nullptr;
  uint32_t handle = HandleToULong(module);
  {
    std::lock_guard lock(s.mutex);
    ModuleEntry* e = s.table.Find(module);
    if (!e || e->refs == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (--e->refs == 0) {
      dl = e->dl;
      e->dl = nullptr;
    }
  }
  if (dl) {
    dlclose(dl);  // runs the module's destructor, which unregisters it
    std::lock_guard lock(s.mutex);
    EraseIfUnusedLocked(handle);
  }
  return TRUE;
}

extern "C" WINBASEAPI FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!procName || IS_INTRESOURCE(procName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  ModuleState& s = State();
  void* dl = nullptr;
  bool program = false;
  std::string path;
  {
    std::lock_guard lock(s.mutex);
    ModuleEntry* e = FindLocked(module);
    if (!e) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    dl = e->dl;
    program = e->program;
    path = e->path;
  }
  // A module that is only registered (loaded by someone else) is reached through a
  // temporary reference that does not keep it loaded.
  void* temporary = nullptr;
  if (!dl) {
    temporary = program ? dlopen(nullptr, RTLD_NOW) : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    dl = temporary;
  }
  void* symbol = dl ? dlsym(dl, procName) : nullptr;
  // dlsym also finds the symbols of dependencies; GetProcAddress names one module.
  if (symbol && !(program ? InProgram(symbol) : ObjectOwns(dl, symbol))) symbol = nullptr;
  if (temporary) dlclose(temporary);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

extern "C" WINBASEAPI HMODULE GetModuleHandleA(LPCSTR moduleName) {
  uint32_t program = ProgramHandle();
  if (!moduleName) return ToHandle(program);
  std::string name = kelv::core::Cp1252ToUtf8(moduleName);
  ModuleState& s = State();
  if (name.find('/') != std::string::npos) {
    std::string real = RealPath(name);
    std::lock_guard lock(s.mutex);
    auto it = s.byPath.find(real);
    if (!real.empty() && it != s.byPath.end()) return ToHandle(it->second);
  } else {
    std::lock_guard lock(s.mutex);
    uint32_t found = 0;
    s.table.ForEach([&](uint32_t handle, ModuleEntry& e) {
      if (!found && BaseName(e.path) == name) found = handle;
    });
    if (found) return ToHandle(found);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

extern "C" WINBASEAPI DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  uint32_t handle = module ? HandleToULong(module) : ProgramHandle();
  std::string path;
  {
    ModuleState& s = State();
    std::lock_guard lock(s.mutex);
    ModuleEntry* e = module ? s.table.Find(module) : s.table.Find(handle);
    if (!e) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = kelv::core::Utf8ToCp1252(e->path);
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

extern "C" WINBASEAPI const char* KelvLastLoadError() {
  return lastLoadError;
}
