// Loads the module under test and reaches its four exported entry points.
#pragma once

#include <gtest/gtest.h>

#include "server/interface_ids.h"
#include "server/plugin_interfaces.h"
#include "win32/com.h"
#include "win32/kernel.h"

namespace kelv::test {

// Turns a GetProcAddress result into the entry point's own type.
template <class T>
T ProcAs(FARPROC proc) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(proc));
}

struct ModuleApi {
  HMODULE module = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
  HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
  HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
};

// Loads KELV_MODULE_PATH once for the test process.
inline const ModuleApi& Api() {
  static ModuleApi* api = [] {
    auto* a = new ModuleApi;
    a->module = LoadLibraryA(KELV_MODULE_PATH);
    if (a->module) {
      a->getClassObject =
          ProcAs<decltype(a->getClassObject)>(GetProcAddress(a->module, "DllGetClassObject"));
      a->canUnloadNow =
          ProcAs<decltype(a->canUnloadNow)>(GetProcAddress(a->module, "DllCanUnloadNow"));
      a->registerServer =
          ProcAs<decltype(a->registerServer)>(GetProcAddress(a->module, "DllRegisterServer"));
      a->unregisterServer =
          ProcAs<decltype(a->unregisterServer)>(GetProcAddress(a->module, "DllUnregisterServer"));
    }
    return a;
  }();
  return *api;
}

// Creates an object of class xx through the module's own factory.
inline HRESULT CreateObject(uint8_t xx, REFIID iid, void** out, IUnknown* outer = nullptr) {
  IClassFactory* factory = nullptr;
  HRESULT hr =
      Api().getClassObject(PluginClsid(xx), IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, out);
  factory->Release();
  return hr;
}

// Calls slot `slot` of an interface table directly, as a host that knows only the
// positions would.
template <class R, class... A>
R CallSlot(void* object, int slot, A... args) {
  using Fn = R(STDMETHODCALLTYPE*)(void*, A...);
  auto** table = *reinterpret_cast<void***>(object);
  return reinterpret_cast<Fn>(table[slot])(object, args...);
}

}  // namespace kelv::test
