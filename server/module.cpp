// The module object, its start and stop, the counters and the process entry.
#include "server/module.h"

#include "server/page_framework.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace kelv {
namespace {

// Keeps the process-wide state of the DLL and ties its lifetime to process attach and detach. The
// first attach creates the module object and starts it, which loads the settings and the page
// framework; the last detach stops it, which saves them, and then destroys it. Plug-in objects
// reach that state through Module() and report their own lifetime to the counters, which decide
// whether the DLL may be unloaded.
constexpr UINT kSettingsKeyNameString = 18;
constexpr UINT kModuleTitleString = 129;

ModuleObject* moduleObject = nullptr;
HINSTANCE moduleInstance = nullptr;
int attachCount = 0;
volatile LONG objectCount = 0;
volatile LONG lockCount = 0;

}  // namespace

ModuleObject* Module() {
  return moduleObject;
}
HINSTANCE ModuleInstance() {
  return moduleInstance;
}

void ObjectCreated() {
  InterlockedIncrement(&objectCount);
}
void ObjectDestroyed() {
  InterlockedDecrement(&objectCount);
}
void LockModule(bool lock) {
  if (lock) {
    InterlockedIncrement(&lockCount);
  } else {
    InterlockedDecrement(&lockCount);
  }
}
LONG ObjectCount() {
  // Exchanging 0 for 0 leaves the count unchanged and returns it, which makes this an interlocked
  // read.
  return InterlockedCompareExchange(&objectCount, 0, 0);
}
LONG LockCount() {
  return InterlockedCompareExchange(&lockCount, 0, 0);
}

void ModuleObject::DeletingDestructor() {
  // The destructor is private, so the object ends through this method; the settings block goes
  // first because the module holds the pointer to it.
  if (settings) settings->DeletingDestructor();
  settings = nullptr;
  delete this;
}

BOOL ModuleObject::StartModule(HINSTANCE hinstance) {
  LoadStringA(hinstance, kSettingsKeyNameString, settingsKeyName, sizeof(settingsKeyName));
  LoadStringA(hinstance, kModuleTitleString, moduleTitle, sizeof(moduleTitle));
  // The key name must be loaded by now, since both the settings block and the display preferences
  // are looked up by it.
  if (!settings) settings = new SettingsBlock;
  settings->LoadSettingsBlock(settingsKeyName);
  // The framework's start: its message and window classes, then its display
  // preferences. A failure here is not reported to the loader.
  frameworkStarted = StartPageFramework(hinstance);
  if (frameworkStarted) display.Load(settingsKeyName);
  return TRUE;
}

void ModuleObject::StopModule(HINSTANCE hinstance) {
  if (settings) settings->SaveSettingsBlock(settingsKeyName);
  // The framework's shutdown writes its display preferences back first.
  display.Save(settingsKeyName);
  StopPageFramework(hinstance);
  frameworkStarted = false;
}

BOOL ModuleObject::HandleProcessEvent(HINSTANCE, DWORD, void*, int) {
  return TRUE;
}

BOOL ModuleProcessEntry(HINSTANCE instance, DWORD reason, void* reserved) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (!moduleObject && attachCount == 0) {
        moduleObject = new ModuleObject;
        moduleObject->instance = instance;
      }
      ++attachCount;
      moduleInstance = instance;
      // The count is already raised here, so the first attach sees 1 and starts the module; a
      // second one sees 2 and skips the start.
      if (attachCount == 1 && moduleObject) moduleObject->StartModule(instance);
      break;
    case DLL_THREAD_ATTACH:
    case DLL_THREAD_DETACH:
      if (moduleObject) moduleObject->HandleProcessEvent(instance, reason, reserved, attachCount);
      break;
    case DLL_PROCESS_DETACH:
      // Tested before the count drops, so the last detach is the one that still sees 1.
      if (attachCount <= 1 && moduleObject) {
        moduleObject->StopModule(instance);
        moduleObject->DeletingDestructor();
        moduleObject = nullptr;
      }
      --attachCount;
      break;
    default:
      break;
  }
  return TRUE;
}

void ResetPluginSettings() {
  ModuleObject* module = Module();
  if (!module || !module->settings) return;
  DeleteSettingsTree(module->settingsKeyName);  // a failure is not reported
  // Refills the existing block instead of replacing it, so module->settings keeps its address.
  module->settings->LoadSettingsBlock(module->settingsKeyName);
}

}  // namespace kelv
