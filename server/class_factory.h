// The class factory handed out by DllGetClassObject, one per call.
#pragma once

#include "server/class_table.h"
#include "win32/com.h"

namespace kelv {

// Holds one class-table row and a reference count: the row decides which class is created, and the
// count decides when the factory deletes itself.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const ClassTableEntry* row) : row_(row) {}
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;                   // 0
  ULONG STDMETHODCALLTYPE AddRef() override;                                                   // 1
  ULONG STDMETHODCALLTYPE Release() override;                                                  // 2
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;  // 3
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;                                    // 4
  virtual void DeletingDestructor();                                                           // 5

 private:
  // Private, so a factory cannot be a local variable or be deleted from outside; Release ends it.
  ~ClassFactory() = default;
  volatile LONG refCount_ = 1;
  // Borrowed and not freed here; the row must outlive the factory.
  const ClassTableEntry* row_;
};

}  // namespace kelv
