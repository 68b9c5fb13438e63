// The process entry of a module: an ELF constructor/destructor pair that registers
// the module with the platform and calls its DllMain with attach and detach, as the
// loader does on the original system. Use once per module, in one source file.
#pragma once

#include "win32/resource_data.h"

#define KELV_DEFINE_MODULE_ENTRY(dllMain, resourcesPtr)                                       \
  namespace {                                                                                 \
  HINSTANCE kelvModuleInstance = nullptr;                                                     \
  __attribute__((constructor)) void kelvModuleAttach() {                                      \
    kelvModuleInstance =                                                                      \
        KelvRegisterModule(reinterpret_cast<const void*>(&kelvModuleAttach), (resourcesPtr)); \
    dllMain(kelvModuleInstance, DLL_PROCESS_ATTACH, nullptr);                                 \
  }                                                                                           \
  __attribute__((destructor)) void kelvModuleDetach() {                                       \
    dllMain(kelvModuleInstance, DLL_PROCESS_DETACH, nullptr);                                 \
    KelvUnregisterModule(kelvModuleInstance);                                                 \
    kelvModuleInstance = nullptr;                                                             \
  }                                                                                           \
  }
