// The settings block and the display preferences against a fresh in-memory registry,
// through the module's start and stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/module_resources.h"
#include "server/module.h"
#include "win32/registry.h"
#include "win32/resource_data.h"

namespace kelv {
namespace {

// Runs the module through attach and detach and checks what it takes from the registry below kRoot
// and what it leaves there. A test may first store values with Write; Attach then loads them into
// Module()->settings and Module()->display, and Detach saves and leaves Module() null. ValueNames
// reads a key back to show which values exist at that moment. Stored values have to be in place
// before Attach, and the saved ones can be looked at after Detach.
const std::string kRoot = "Software\\Talix\\Kelvane_Main";

// Starts the module object as the process entry does, with the module's resources.
class ModuleStart : public testing::Test {
 protected:
  void SetUp() override {
    // Registering does not load the settings yet, so a test can still fill the registry before it
    // calls Attach. The returned instance is the handle that Attach and Detach pass to the entry.
    instance_ =
        KelvRegisterModule(reinterpret_cast<const void*>(&ModuleProcessEntry), &kKelvMainResources);
  }
  void Attach() { ModuleProcessEntry(instance_, DLL_PROCESS_ATTACH, nullptr); }
  void Detach() { ModuleProcessEntry(instance_, DLL_PROCESS_DETACH, nullptr); }
  HINSTANCE instance_ = nullptr;
};

// Opens without creating, so a null answer can serve as proof that a key is gone. The caller
// closes a key that is not null.
HKEY Open(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// A missing key and a key without values both give an empty list, so a test that cares about the
// difference also calls Open.
std::vector<std::string> ValueNames(const std::string& path) {
  std::vector<std::string> names;
  HKEY key = Open(path);
  if (!key) return names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // The call overwrites length with the length of the name it found, so the full buffer size has
    // to be set again for each index.
    DWORD length = sizeof(name);
    if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name);
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end());  // compared as sets
  return names;
}

// RegCreateKeyExA also creates the missing parents on the path, so one call is enough for a deep
// key. A failed ASSERT leaves this helper but not the test that called it.
void Write(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(ModuleStart, FreshRegistryGetsTheKeysAndTheDefaults) {
  Attach();
  ASSERT_NE(Module(), nullptr);
  EXPECT_STREQ(Module()->settingsKeyName, "Kelvane_Main");
  EXPECT_STREQ(Module()->moduleTitle, "Talix Kelvane 1.0a Main Plugins");
  for (const char* group : {"Shape", "Line", "ClosedShape", "Pencil", "SelectionAdjustments",
                            "Import.JPG", "Clf.EllipticalGradient", "Clf.LinearGradient"}) {
    HKEY key = Open(kRoot + "\\Tools\\" + group);
    // This check shows that loading created the key; the empty list below would look the same for
    // a missing one.
    EXPECT_NE(key, nullptr) << group;
    if (key) RegCloseKey(key);
    EXPECT_TRUE(ValueNames(kRoot + "\\Tools\\" + group).empty()) << "loading writes no value";
  }
  HKEY display = Open(kRoot + "\\Kernel\\Display");
  EXPECT_NE(display, nullptr);
  if (display) RegCloseKey(display);

  const SettingsBlock& s = *Module()->settings;
  EXPECT_EQ(s.shapeMoveKeys, 32u);
  EXPECT_EQ(s.lineAngleStep, 15u);
  EXPECT_EQ(s.featherMaximum, 100u);
  EXPECT_EQ(s.jpegDefaultQuality, 75u);
  EXPECT_EQ(s.ellipticalStretchXMin, 0.4);
  EXPECT_EQ(s.linearStretchMax, 1.5);
  EXPECT_EQ(Module()->display.displayCommas, 1u);
  EXPECT_EQ(Module()->display.editCommas, 0u);

  Detach();
  // The defaults above are read before Detach because Module() answers null from here on.
  EXPECT_EQ(Module(), nullptr);
  using Names = std::vector<std::string>;
  // ValueNames sorts, so the expected names stand in byte order, with Bound before Modifiers.
  EXPECT_EQ(ValueNames(kRoot + "\\Tools\\Shape"),
            (Names{"Modifiers.Center", "Modifiers.Move", "Modifiers.Rotate"}));
  EXPECT_EQ(ValueNames(kRoot + "\\Tools\\Line"),
            (Names{"Bound.Rotate.Amount", "Modifiers.Bound.Rotate", "Modifiers.Center",
                   "Modifiers.Move"}));
  EXPECT_EQ(ValueNames(kRoot + "\\Tools\\ClosedShape"), (Names{"Modifiers.NoDraw"}));
  EXPECT_EQ(ValueNames(kRoot + "\\Tools\\Pencil"), (Names{"Modifiers.NoDraw"}));
  // Saving leaves these groups without values, although loading gave their settings defaults such
  // as 100 for featherMaximum.
  EXPECT_TRUE(ValueNames(kRoot + "\\Tools\\SelectionAdjustments").empty());
  EXPECT_TRUE(ValueNames(kRoot + "\\Tools\\Clf.LinearGradient").empty());
  EXPECT_EQ(ValueNames(kRoot + "\\Kernel\\Display"),
            (Names{"DrawAlpha.DarkBlock", "DrawAlpha.LightBlock"}));
}

// A value of the wrong type or size leaves the default in place, as if nothing were stored. The
// stretch limits need REG_BINARY with the eight bytes of a double, while Feather.MaxAmount is
// taken from four bytes of REG_BINARY.
TEST_F(ModuleStart, StoredValuesAreReadByTheirSizeAndType) {
  const std::string elliptical = kRoot + "\\Tools\\Clf.EllipticalGradient";
  const std::string linear = kRoot + "\\Tools\\Clf.LinearGradient";
  const std::string limits = kRoot + "\\Tools\\SelectionAdjustments";
  const DWORD dword = 3;
  const float fourBytes = 2.0f;
  const double real = 0.75;
  // The lowest byte comes first: 0x2C is 44 and 0x01 counts 256, which makes 300.
  const uint8_t feather[4] = {0x2C, 0x01, 0, 0};  // 300 as four little-endian bytes
  const DWORD zero = 0;
  Write(elliptical, "StretchX.Min", REG_DWORD, &dword, sizeof(dword));       // wrong type
  Write(elliptical, "StretchY.Min", REG_BINARY, &fourBytes, 4);              // wrong size
  Write(elliptical, "StretchX.Max", REG_BINARY, &real, sizeof(real));        // taken
  Write(linear, "Stretch.Min", REG_SZ, "0.2", 4);                            // wrong type
  Write(limits, "Feather.MaxAmount", REG_BINARY, feather, sizeof(feather));  // type not examined
  Write(limits, "Expand.MaxAmount", REG_DWORD, &zero, sizeof(zero));         // used unchanged
  Attach();
  const SettingsBlock& s = *Module()->settings;
  EXPECT_EQ(s.ellipticalStretchXMin, 0.4);
  EXPECT_EQ(s.ellipticalStretchYMin, 0.4);
  EXPECT_EQ(s.ellipticalStretchXMax, 0.75);
  EXPECT_EQ(s.linearStretchMin, 0.05);
  EXPECT_EQ(s.featherMaximum, 300u);
  // A stored zero counts as a value and does not bring the default back. contractMaximum has
  // nothing stored and shows its default of 100.
  EXPECT_EQ(s.expandMaximum, 0u);
  EXPECT_EQ(s.contractMaximum, 100u);
  Detach();
}

TEST_F(ModuleStart, ResetRemovesEverythingAndKeepsDisplayPreferencesInMemory) {
  const DWORD eight = 8, grouping = 1;
  Write(kRoot + "\\Tools\\Shape", "Modifiers.Move", REG_DWORD, &eight, sizeof(eight));
  Write(kRoot + "\\Kernel\\Display", "Edit.Commas", REG_DWORD, &grouping, sizeof(grouping));
  // A key outside Tools and Kernel, with subkeys of its own, shows that the reset clears the whole
  // tree and not just the groups the module knows.
  Write(kRoot + "\\Other\\Deeper\\Still", "x", REG_DWORD, &eight, sizeof(eight));
  Attach();
  EXPECT_EQ(Module()->settings->shapeMoveKeys, 8u);
  EXPECT_EQ(Module()->display.editCommas, 1u);

  ResetPluginSettings();
  // The stored 8 is gone, so the reload inside the reset falls back to 32 without a new Attach.
  EXPECT_EQ(Module()->settings->shapeMoveKeys, 32u) << "reloaded with defaults";
  EXPECT_EQ(Module()->display.editCommas, 1u) << "display preferences stay until the next load";
  EXPECT_EQ(Open(kRoot + "\\Other"), nullptr);
  EXPECT_TRUE(ValueNames(kRoot + "\\Kernel\\Display").empty());
  EXPECT_TRUE(ValueNames(kRoot + "\\Tools\\Shape").empty());

  Detach();
  EXPECT_EQ(ValueNames(kRoot + "\\Tools\\Shape").size(), 3u) << "the next save writes the defaults";
}

}  // namespace
}  // namespace kelv
