// Registration writes every key the host needs; unregistration removes them again.
#include <gtest/gtest.h>

#include <string>

#include "tests/server/module_api.h"
#include "win32/registry.h"

namespace kelv::test {
namespace {

// Checks registration by its effect on the registry: the tests call the module's register and
// unregister entry points, then read keys and values back. Three small helpers open a key, look at
// it and close it again, and report a key that cannot be opened as absent or empty. The registry
// outlives each test, so those that need entries register first and do not rely on an earlier
// test. The last test goes one step further and lets COM create an object from the entries.
struct Value {
  bool found = false;
  DWORD type = 0;
  DWORD size = 0;
  std::string text;
};

// A null `name` reads the key's default value. A missing key, a missing value and data longer than
// the buffer all give `found` false.
Value Read(HKEY root, const std::string& path, const char* name) {
  Value v;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  char data[1024] = {};
  DWORD size = sizeof(data);
  if (RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(data), &size) ==
      ERROR_SUCCESS) {
    v.found = true;
    v.size = size;
    // Drops the terminator that the stored size includes: "Both" has size 5 and yields four
    // characters. The test for 0 keeps the unsigned subtraction from wrapping.
    v.text.assign(data, size > 0 ? size - 1 : 0);
  }
  RegCloseKey(key);
  return v;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A key that cannot be opened also gives 0, so a zero count proves an empty key only together with
// KeyExists. A default value that has been set is counted too.
DWORD ValueCount(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return values;
}

// The last two digits of the first group are the class byte, here 0x38, the one PluginClsid takes.
const std::string kClsid = "{C5342538-48BD-11D1-B823-444553540000}";  // row 1, KVDImport
const std::string kPlugins = "SOFTWARE\\TALIX\\Movra20\\Plugins";

TEST(Registration, WritesTheThirteenValuesOfARow) {
  ASSERT_EQ(Api().registerServer(), S_OK);
  char modulePath[512] = {};
  // Asks the loaded module for its path, which is the text expected under InprocServer32.
  GetModuleFileNameA(Api().module, modulePath, sizeof(modulePath));
  const std::string description = "Talix Kelvane import filter for TALIX Kelvane V1.00";
  struct Case {
    HKEY root;
    std::string key;
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {HKEY_CLASSES_ROOT, "CLSID\\" + kClsid, nullptr, description},
      {HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\InprocServer32", nullptr, modulePath},
      {HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\InprocServer32", "ThreadingModel", "Both"},
      {HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\ProgID", nullptr, "TALIX.KVDImport1.00"},
      {HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\VersionIndependentProgID", nullptr,
       "TALIX.KVDImport"},
      {HKEY_CLASSES_ROOT, "TALIX.KVDImport", nullptr, description},
      {HKEY_CLASSES_ROOT, "TALIX.KVDImport\\CLSID", nullptr, kClsid},
      {HKEY_CLASSES_ROOT, "TALIX.KVDImport\\CurVer", nullptr, "TALIX.KVDImport1.00"},
      {HKEY_CLASSES_ROOT, "TALIX.KVDImport1.00", nullptr, description},
      {HKEY_CLASSES_ROOT, "TALIX.KVDImport1.00\\CLSID", nullptr, kClsid},
      {HKEY_LOCAL_MACHINE, kPlugins, kClsid.c_str(), "TALIX.KVDImport"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + (c.name ? c.name : "(default)"));
    Value v = Read(c.root, c.key, c.name);
    // Fatal on failure, as type, size and text mean nothing for a value that was not found.
    ASSERT_TRUE(v.found);
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(v.size, c.data.size() + 1) << "the stored length counts the terminator";
    EXPECT_EQ(v.text, c.data);
  }
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX"));
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX"), 0u);
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20"), 0u);
  // One value per class, named by its CLSID. Adding or removing a class changes this number.
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kPlugins), 58u);
  Value last = Read(HKEY_LOCAL_MACHINE, kPlugins, "{C5342541-48BD-11D1-B823-444553540000}");
  EXPECT_EQ(last.text, "TALIX.TRNClock");
}

// A second registration must overwrite values, not add any. The count of 2 under InprocServer32 is
// the default value plus ThreadingModel.
TEST(Registration, RegisteringTwiceChangesNothing) {
  ASSERT_EQ(Api().registerServer(), S_OK);
  ASSERT_EQ(Api().registerServer(), S_OK);
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kPlugins), 58u);
  EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid + "\\InprocServer32"), 2u);
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "TALIX.KVDImport\\CurVer", nullptr).text,
            "TALIX.KVDImport1.00");
}

// Registers first so that the absent keys below were really removed. The shared plug-in key has to
// survive, with its values gone.
TEST(Registration, UnregisteringRemovesTheTreesAndKeepsThePluginKey) {
  ASSERT_EQ(Api().registerServer(), S_OK);
  ASSERT_EQ(Api().unregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kClsid));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TALIX.KVDImport"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "TALIX.KVDImport1.00"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kPlugins));
  EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kPlugins), 0u);
}

TEST(Registration, UnregisteringANeverRegisteredModuleSucceeds) {
  // Keys that are already absent must not turn into an error. In declaration order the test above
  // has just removed them.
  EXPECT_EQ(Api().unregisterServer(), S_OK);
}

TEST(Registration, RegisteredClassesAreCreatedThroughTheRegistry) {
  ASSERT_EQ(Api().registerServer(), S_OK);
  IPlugin* plugin = nullptr;
  // Goes through COM's lookup by CLSID and not through the loaded entry point, so the
  // InprocServer32 path must lead to a module that can create the class.
  ASSERT_EQ(CoCreateInstance(PluginClsid(0x41), nullptr, CLSCTX_INPROC_SERVER, IID_IPlugin,
                             reinterpret_cast<void**>(&plugin)),
            S_OK);
  uint32_t flags = 0, documents = 0;
  plugin->GetPluginType(&flags, &documents);
  // The flags of class 0x41, a transition, which confirms that the right class was created.
  EXPECT_EQ(flags, 0x100000u);
  plugin->Release();
}

}  // namespace
}  // namespace kelv::test
