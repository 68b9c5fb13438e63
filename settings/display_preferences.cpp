// Loading and saving the framework's display preferences.
#include "settings/display_preferences.h"

#include "settings/settings_block.h"
#include "win32/registry.h"

namespace kelv {
namespace {

// Moves the display preferences between memory and one registry key of the current user. Load and
// Save share this opener, which creates a missing key, so even a Load can add it to the registry.
// When the key cannot be opened, both return quietly and Load leaves the members as they were.
HKEY OpenDisplayKey(const char* keyName) {
  char path[260];
  SettingsKeyPath(path, sizeof(path), keyName, "Kernel", "Display");
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

void ReadDword(HKEY key, const char* name, uint32_t& member, uint32_t defaultValue) {
  uint32_t value = 0;
  DWORD size = sizeof(value);
  // The type is not asked for. A value longer than 4 bytes fails the query and gives the default,
  // while a shorter one fills the low bytes of the zeroed value.
  member = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
                   ERROR_SUCCESS
               ? value
               : defaultValue;
}

void WriteDword(HKEY key, const char* name, uint32_t value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

}  // namespace

void DisplayPreferences::Load(const char* keyName) {
  HKEY key = OpenDisplayKey(keyName);
  if (!key) return;
  ReadDword(key, "Edit.Commas", editCommas, 0);
  ReadDword(key, "Display.Commas", displayCommas, 1);
  ReadDword(key, "DrawAlpha.LightBlock", lightBlock, 15790320);
  ReadDword(key, "DrawAlpha.DarkBlock", darkBlock, 11842740);
  RegCloseKey(key);
}

void DisplayPreferences::Save(const char* keyName) const {
  HKEY key = OpenDisplayKey(keyName);
  if (!key) return;
  WriteDword(key, "DrawAlpha.LightBlock", lightBlock);
  WriteDword(key, "DrawAlpha.DarkBlock", darkBlock);
  RegCloseKey(key);
}

}  // namespace kelv
