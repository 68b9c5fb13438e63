// The module object, the module counters and the process entry.
#pragma once

#include "settings/display_preferences.h"
#include "settings/settings_block.h"
#include "win32/types.h"

namespace kelv {

// One per process, created at the first process attach and destroyed at the last
// detach. Plug-ins read the instance handle, the settings block and the owner window
// through Module().
class ModuleObject final {
 public:
  ModuleObject() = default;
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;

  virtual void DeletingDestructor();             // 0
  virtual BOOL StartModule(HINSTANCE instance);  // 1
  virtual void StopModule(HINSTANCE instance);   // 2
  virtual void Reserved3() {}                    // 3
  virtual BOOL HandleProcessEvent(HINSTANCE instance, DWORD reason, void* reserved,
                                  int attachCount);  // 4

  HINSTANCE instance = nullptr;
  char settingsKeyName[64] = {};  // string 18, "Kelvane_Main"
  char moduleTitle[128] = {};     // string 129
  HWND ownerWindow = nullptr;     // set by tools through SetHostContext
  SettingsBlock* settings = nullptr;
  DisplayPreferences display;
  bool frameworkStarted = false;

 private:
  ~ModuleObject() = default;
};

// The single module object; null before the first attach and after the last detach.
ModuleObject* Module();

// The module's own instance handle, stored at process attach.
HINSTANCE ModuleInstance();

// Object and lock counts of DllCanUnloadNow, changed with interlocked operations.
void ObjectCreated();
void ObjectDestroyed();
void LockModule(bool lock);
LONG ObjectCount();
LONG LockCount();

// The process entry: attach and detach of the module.
BOOL ModuleProcessEntry(HINSTANCE instance, DWORD reason, void* reserved);

// Resets the plug-in settings to their defaults: deletes the module's registry tree and
// loads the settings block again (a tool's SetHostContext with the reset field).
void ResetPluginSettings();

}  // namespace kelv
