// The exported entry points, the class factory and object creation.
#include <gtest/gtest.h>

#include "tests/server/module_api.h"

namespace kelv::test {
namespace {

// Drives the module through its exported functions and checks COM rules for factories, reference
// counts, unloading and aggregation. Class objects come from getClassObject, and plug-ins from a
// factory or the CreateObject helper. The module's lock and object counts outlast a single test
// and show through canUnloadNow, so each test must release the plug-ins and locks it takes or
// later S_OK checks fail.
constexpr uint8_t kLastRow = 0x41;  // TRNClock, row 58

TEST(ClassFactory, ModuleExportsTheFourEntryPoints) {
  ASSERT_NE(Api().module, nullptr);
  EXPECT_NE(Api().getClassObject, nullptr);
  EXPECT_NE(Api().canUnloadNow, nullptr);
  // The registration functions are only checked for presence here; calling them is not part of
  // this test.
  EXPECT_NE(Api().registerServer, nullptr);
  EXPECT_NE(Api().unregisterServer, nullptr);
}

TEST(ClassFactory, GetClassObjectChecksTheInterfaceBeforeTheClass) {
  struct Case {
    CLSID clsid;
    IID iid;
    HRESULT expected;
  };
  // The last case has both an unknown class and a wrong interface. E_NOINTERFACE as its result
  // shows which check runs first.
  const Case cases[] = {
      {PluginClsid(kLastRow), IID_IClassFactory, S_OK},
      {PluginClsid(kLastRow), IID_IUnknown, S_OK},
      {PluginClsid(kLastRow), IID_IPlugin, E_NOINTERFACE},
      {PluginClsid(kLastRow), IID_IBitmapEffect, E_NOINTERFACE},
      {PluginClsid(0x07), IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},  // no such row
      {PluginClsid(0x07), IID_IPlugin, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // A non-null start value proves that a failed call clears the pointer instead of leaving it
    // untouched.
    void* out = reinterpret_cast<void*>(0xDEADBEEF);
    HRESULT hr = Api().getClassObject(c.clsid, c.iid, &out);
    EXPECT_EQ(hr, c.expected);
    if (SUCCEEDED(hr)) {
      ASSERT_NE(out, nullptr);
      static_cast<IUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST(ClassFactory, FactoryStartsWithOneReference) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(Api().getClassObject(PluginClsid(kLastRow), IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
            S_OK);
  // AddRef returns the new count, so 2 here means that the factory was handed out with 1.
  EXPECT_EQ(factory->AddRef(), 2u);
  EXPECT_EQ(factory->Release(), 1u);
  IUnknown* same = nullptr;
  EXPECT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, factory);
  EXPECT_EQ(same->Release(), 1u);
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->QueryInterface(IID_IPlugin, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // Reaching 0 also shows that the refused query above added no reference.
  EXPECT_EQ(factory->Release(), 0u);
}

TEST(ClassFactory, CanUnloadFollowsLocksAndLiveObjects) {
  EXPECT_EQ(Api().canUnloadNow(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(Api().getClassObject(PluginClsid(0x06), IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(Api().canUnloadNow(), S_OK) << "a live factory alone does not hold the module";
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(Api().canUnloadNow(), S_FALSE);
  // Locks and live objects are tested in turn, each returning to S_OK, so one cannot mask a count
  // left over by the other.
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(Api().canUnloadNow(), S_OK);

  IPlugin* plugin = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPlugin, reinterpret_cast<void**>(&plugin)), S_OK);
  EXPECT_EQ(Api().canUnloadNow(), S_FALSE);
  EXPECT_EQ(plugin->Release(), 0u);
  EXPECT_EQ(Api().canUnloadNow(), S_OK);
  factory->Release();
}

TEST(ClassFactory, UnsupportedInterfaceReleasesTheNewObject) {
  void* out = reinterpret_cast<void*>(1);
  // The object exists before its interface is queried, so the refusal must also drop the creation
  // reference; a leaked object would make canUnloadNow return S_FALSE.
  EXPECT_EQ(CreateObject(0x06, IID_IBitmapTool, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Api().canUnloadNow(), S_OK) << "the object was destroyed";
}

// An outer object that counts what reaches it.
struct CountingOuter : IUnknown {
  // These are running totals, not a reference count: Release raises its own total and nothing is
  // deleted, so the object can live on the stack.
  int addRefs = 0;
  int releases = 0;
  int queries = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    ++queries;
    *out = this;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++addRefs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++releases); }
};

TEST(ClassFactory, AggregationHandsOutTheInnerUnknownAndForwardsToTheOuter) {
  CountingOuter outer;
  void* out = reinterpret_cast<void*>(1);
  // COM lets an aggregating caller ask only for IUnknown at creation, because the outer object
  // needs the inner object's own unknown to control its lifetime.
  EXPECT_EQ(CreateObject(0x06, IID_IPlugin, &out, &outer), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Api().canUnloadNow(), S_OK) << "the create function was not called";

  IUnknown* inner = nullptr;
  ASSERT_EQ(CreateObject(0x06, IID_IUnknown, reinterpret_cast<void**>(&inner), &outer), S_OK);
  // The inner object must not hold a reference on its outer, or the two would keep each other
  // alive.
  EXPECT_EQ(outer.addRefs, 0);

  IPlugin* plugin = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_IPlugin, reinterpret_cast<void**>(&plugin)), S_OK);
  EXPECT_NE(static_cast<void*>(plugin), static_cast<void*>(inner));
  EXPECT_EQ(outer.addRefs, 1) << "the plug-in interface's AddRef goes to the outer object";
  plugin->AddRef();
  plugin->Release();
  void* again = nullptr;
  plugin->QueryInterface(IID_IPluginOptions, &again);
  // The query for IPlugin and the explicit AddRef make 2. The query for IPluginOptions adds none,
  // since CountingOuter answers it without counting a reference.
  EXPECT_EQ(outer.addRefs, 2);
  EXPECT_EQ(outer.releases, 1);
  EXPECT_EQ(outer.queries, 1);
  // The object's own count moves only through the non-delegating unknown.
  EXPECT_EQ(inner->AddRef(), 2u);
  // Only the creation reference is left after this, as the plug-in pointer's references went to
  // the outer object. The next Release destroys the object, and plugin must not be used
  // afterwards.
  EXPECT_EQ(inner->Release(), 1u);
  EXPECT_EQ(inner->Release(), 0u);
  EXPECT_EQ(Api().canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace kelv::test
