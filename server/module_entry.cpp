// The module's four exported functions.
#include "server/class_factory.h"
#include "server/class_table.h"
#include "server/module.h"
#include "server/registration.h"

#include <new>
#include "win32/kernel.h"

// Gives COM its way into the module: class factories, the unload test, and registration. A request
// for an object finds the class's table row and wraps it in a new factory, while registration and
// its removal walk the same table.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The interface is checked before the class, so an unsupported one gives E_NOINTERFACE even for
  // an unknown class.
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  const kelv::ClassTableEntry* row = kelv::FindClass(clsid);
  if (!row) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) kelv::ClassFactory(row);
  if (!factory) return E_OUTOFMEMORY;
  *out = static_cast<IClassFactory*>(factory);
  return S_OK;
}

STDAPI DllCanUnloadNow() {
  // A lock alone, with no live object, still gives S_FALSE.
  return kelv::ObjectCount() != 0 || kelv::LockCount() > 0 ? S_FALSE : S_OK;
}

STDAPI DllRegisterServer() {
  char path[512] = {};
  GetModuleFileNameA(kelv::ModuleInstance(), path, sizeof(path));
  for (uint32_t row = 0; row < kelv::kClassCount; ++row) {
    kelv::RegisterClassRow(kelv::kClassTable[row], path);
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  for (uint32_t row = 0; row < kelv::kClassCount; ++row) {
    kelv::UnregisterClassRow(kelv::kClassTable[row]);
  }
  return S_OK;
}
