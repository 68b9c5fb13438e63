// The module's process entry: the loader's attach and detach of the shipped module. Only
// the module itself links this file; white-box tests link the other pieces of the module
// into their own program and drive the process entry themselves.
#include "resources/module_resources.h"
#include "server/module.h"

#include "win32/module_entry.h"

namespace {

BOOL DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
  return kelv::ModuleProcessEntry(instance, reason, reserved);
}

}  // namespace

KELV_DEFINE_MODULE_ENTRY(DllMain, &kKelvMainResources)
