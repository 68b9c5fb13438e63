// GUID strings and object creation from the registry.
#include "win32/com.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "win32/crt.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace {

// The literals in this file spell this value out, so the two must change together. In the text
// form, Data4 is split: its first two bytes, B8 23, make the fourth group, and the other six make
// the last one.
constexpr CLSID kSample{
    0xC5342538, 0x48BD, 0x11D1, {0xB8, 0x23, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Test inputs are kept as narrow strings so that a failing case can also be streamed into the
// failure message. The returned string has to outlive the call that uses its c_str(), which a
// temporary inside the same full expression does.
std::u16string Text(const char* ascii) {
  return kelv::Utf8ToWide(ascii);
}

TEST(Guid, ComparisonAndWellKnownIds) {
  static_assert(sizeof(GUID) == 16);
  // Doing this in a static_assert also requires the comparison to be usable in constant
  // expressions.
  static_assert(IID_IUnknown != IID_IClassFactory);
  static_assert(IsEqualGUID(kSample, kSample));
  GUID other = kSample;
  // Only the very last byte differs, so a comparison that stopped short of the end of Data4 would
  // fail here.
  other.Data4[7] = 1;
  EXPECT_FALSE(other == kSample);
  EXPECT_TRUE(IsEqualIID(IID_IUnknown, IID{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}));
  EXPECT_EQ(IID_IClassFactory.Data1, 1u);
}

TEST(Guid, StringFromGuid2WritesTheRegistryForm) {
  WCHAR buffer[41];
  // The filler makes units that were not written recognisable afterwards.
  std::fill(std::begin(buffer), std::end(buffer), 0xBDBD);
  // The result counts the terminator: 36 digits and hyphens, two braces and the zero make 39. The
  // zero is therefore at index 38, and index 39 must still hold the filler.
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 41), 39);
  EXPECT_EQ(std::u16string(buffer), u"{C5342538-48BD-11D1-B823-444553540000}");
  EXPECT_EQ(buffer[39], 0xBDBD);
  // Lower-case input digits and leading zeros show that the output is upper case and padded to
  // full width: 0x00ef becomes 00EF.
  GUID lower{0x0a0b0c0d, 0xabcd, 0x00ef, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}};
  EXPECT_EQ(StringFromGUID2(lower, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{0A0B0C0D-ABCD-00EF-FEDC-BA9876543210}");
  std::fill(std::begin(buffer), std::end(buffer), 0xBDBD);
  // One unit too few for the terminator gives 0, and the buffer is left untouched rather than cut
  // short.
  EXPECT_EQ(StringFromGUID2(kSample, buffer, 38), 0);
  EXPECT_EQ(buffer[0], 0xBDBD);
}

TEST(Guid, StringFromClsidUsesTaskMemory) {
  LPOLESTR text = nullptr;
  ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), u"{C5342538-48BD-11D1-B823-444553540000}");
  // The caller owns the string and releases it here. Null is accepted as well.
  CoTaskMemFree(text);
  CoTaskMemFree(nullptr);
}

TEST(Guid, ClsidFromStringAcceptsEitherCase) {
  for (const char* text :
       {"{C5342538-48BD-11D1-B823-444553540000}", "{c5342538-48bd-11d1-b823-444553540000}",
        "{c5342538-48Bd-11D1-b823-444553540000}"}) {
    CLSID out{};
    EXPECT_EQ(CLSIDFromString(Text(text).c_str(), &out), S_OK) << text;
    EXPECT_TRUE(out == kSample) << text;
  }
  // Round trip of an arbitrary value.
  GUID g{0xDEADBEEF, 0x0102, 0xFFFF, {0, 1, 2, 3, 4, 5, 6, 0xFF}};
  WCHAR buffer[39];
  StringFromGUID2(g, buffer, 39);
  CLSID back{};
  EXPECT_EQ(CLSIDFromString(buffer, &back), S_OK);
  EXPECT_TRUE(back == g);
}

TEST(Guid, ClsidFromStringRejectsMalformedText) {
  // Each entry breaks one rule: a brace is absent, text follows the end, a digit is short or
  // extra, a separator is wrong, or G is no hex digit. The entries with a shifted hyphen and with
  // an inner space keep the correct total length, so checking the length alone would not reject
  // them. A ProgID is not looked up by this function.
  const char* bad[] = {
      "",
      "C5342538-48BD-11D1-B823-444553540000",
      "{C5342538-48BD-11D1-B823-444553540000",
      "{C5342538-48BD-11D1-B823-444553540000}x",
      "{C5342538-48BD-11D1-B823-44455354000}",
      "{C5342538-48BD-11D1-B823-4445535400000}",
      "{C5342538_48BD-11D1-B823-444553540000}",
      "{C534253G-48BD-11D1-B823-444553540000}",
      "{C5342538-48BD-11D1-B82-3444553540000}",
      "{ C5342538-48BD-11D1-B823-44455354000}",
      "TALIX.KVDImport",
  };
  for (const char* text : bad) {
    // Starting from a valid value proves that failure clears the output to CLSID_NULL.
    CLSID out = kSample;
    EXPECT_EQ(CLSIDFromString(Text(text).c_str(), &out), CO_E_CLASSSTRING) << text;
    EXPECT_TRUE(out == CLSID_NULL) << text;
  }
  CLSID out;
  // Null text counts as malformed text, while a null output is an argument error.
  EXPECT_EQ(CLSIDFromString(nullptr, &out), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{C5342538-48BD-11D1-B823-444553540000}", nullptr), E_INVALIDARG);
}

// Opens the registry in memory before each test. A failed ASSERT in SetUp keeps the test body from
// running.
class ComRegistry : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(KelvRegistryOpen(":memory:"), ERROR_SUCCESS); }

  // Writes HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 = path.
  void RegisterServer(REFCLSID clsid, const std::string& path) {
    WCHAR wide[39];
    StringFromGUID2(clsid, wide, 39);
    std::string key = "CLSID\\" + kelv::WideToUtf8(wide) + "\\InprocServer32";
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The null name selects the key's default value, and the size includes the terminating zero.
    ASSERT_EQ(RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
};

TEST_F(ComRegistry, FailuresBeforeAnyObjectExists) {
  constexpr CLSID kMissingFile{0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
  constexpr CLSID kNotAServer{0x22222222, 2, 2, {2, 2, 2, 2, 2, 2, 2, 2}};
  constexpr CLSID kNotRegistered{0x33333333, 3, 3, {3, 3, 3, 3, 3, 3, 3, 3}};
  kelv::test::TempDir dir;
  RegisterServer(kMissingFile, dir.file("missing.so"));
  // A loadable library without DllGetClassObject: the platform library itself.
  char platform[1024];
  // The library is loaded first because its full path, which goes into the registry, is obtained
  // from the module handle.
  HMODULE self = LoadLibraryA("libkelvplatform.so.1");
  ASSERT_NE(self, nullptr) << KelvLastLoadError();
  ASSERT_GT(GetModuleFileNameA(self, platform, sizeof platform), 0u);
  RegisterServer(kNotAServer, platform);

  // The cases separate the stages of a lookup: no key, a key whose file is absent, and a file that
  // loads but lacks the entry point. The last row reuses a registered class but asks for a local
  // server, which an InprocServer32 key does not provide.
  struct {
    const CLSID* clsid;
    DWORD context;
    HRESULT expected;
  } cases[] = {
      {&kNotRegistered, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {&kMissingFile, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {&kNotAServer, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
      {&kNotAServer, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    // The junk pointer shows that a failed call sets the output to null.
    void* object = reinterpret_cast<void*>(0xDEADBEEF);
    EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, IID_IUnknown, &object), c.expected);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(0xDEADBEEF);
    EXPECT_EQ(CoGetClassObject(*c.clsid, c.context, nullptr, IID_IClassFactory, &object),
              c.expected);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_TRUE(FreeLibrary(self));
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST_F(ComRegistry, ClsidFromProgIdReadsTheRegistry) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "TALIX.Sample\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &h, nullptr),
            ERROR_SUCCESS);
  const char text[] = "{C5342538-48BD-11D1-B823-444553540000}";
  // An empty name addresses the default value, and sizeof counts the terminator.
  RegSetValueExA(h, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(h);
  CLSID out{};
  // The key was created as TALIX.Sample, so the lookup must ignore case.
  EXPECT_EQ(CLSIDFromProgID(u"talix.sample", &out), S_OK);
  EXPECT_TRUE(out == kSample);
  // Here out still holds kSample from the call before, so the null value proves it was cleared.
  EXPECT_EQ(CLSIDFromProgID(u"TALIX.Unknown", &out), CO_E_CLASSSTRING);
  EXPECT_TRUE(out == CLSID_NULL);
}

// Creation through the real module, once it exports its entry points.
TEST_F(ComRegistry, CreatesObjectsOfTheModule) {
  if (!kelv::test::Exists(KELV_MODULE_PATH)) GTEST_SKIP() << "no module built";
  HMODULE module = LoadLibraryA(KELV_MODULE_PATH);
  ASSERT_NE(module, nullptr) << KelvLastLoadError();
  auto registerServer =
      reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, "DllRegisterServer"));
  // Both exports are needed: one writes the registry entries and the other is what the class
  // lookup calls. If either is absent, the module is freed before skipping.
  bool complete = GetProcAddress(module, "DllGetClassObject") && registerServer;
  if (!complete) {
    FreeLibrary(module);
    GTEST_SKIP() << "the module does not export its class objects yet";
  }
  // Registration has to come first, since CoGetClassObject finds the module through the registry.
  ASSERT_EQ(registerServer(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(kSample, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_NE(factory, nullptr);
  IUnknown* object = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
            S_OK);
  // The factory goes before its object, so the object must stay usable without it.
  factory->Release();
  ASSERT_NE(object, nullptr);
  object->Release();
  IUnknown* second = nullptr;
  EXPECT_EQ(CoCreateInstance(kSample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  ASSERT_NE(second, nullptr);
  second->Release();
  // Every interface has been released by now. The test's own LoadLibraryA reference remains, so
  // the FreeLibrary below must still succeed.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
