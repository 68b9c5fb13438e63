// Class factory: creates plug-in objects of one class-table row.
#include "server/class_factory.h"

#include "server/module.h"
#include "server/plugin_object.h"
#include "win32/kernel.h"

namespace kelv {

// Turns one class-table row into COM objects: CreateInstance runs the row's create function,
// initializes the result, queries it for the requested interface and drops the creation reference.
// The factory itself lives by an interlocked count and is deleted when that reaches zero.
HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    AddRef();
    *out = this;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  LONG count = InterlockedDecrement(&refCount_);
  if (count == 0) {
    DeletingDestructor();
    return 0;
  }
  return static_cast<ULONG>(count);
}

void ClassFactory::DeletingDestructor() {
  delete this;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  void* created = nullptr;
  HRESULT hr = row_->create(outer, &created);
  if (FAILED(hr)) return hr;
  // The void pointer must have been stored as an INonDelegatingUnknown pointer, because this cast
  // cannot adjust the address from another base.
  auto* inner = static_cast<INonDelegatingUnknown*>(created);
  hr = inner->InitializeInstance();
  if (FAILED(hr)) {
    inner->NonDelegatingRelease();
    return hr;
  }
  hr = inner->NonDelegatingQueryInterface(iid, out);
  // After a successful query the caller's reference keeps the object alive; after a failed one,
  // nothing else holds it.
  inner->NonDelegatingRelease();
  return hr;
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
  LockModule(lock != 0);
  return S_OK;
}

}  // namespace kelv
