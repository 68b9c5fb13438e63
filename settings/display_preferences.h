// The framework's display preferences under Software\Talix\<settings key>\Kernel\Display.
#pragma once

#include <cstdint>

namespace kelv {

struct DisplayPreferences {
  uint32_t editCommas = 0;         // "Edit.Commas": numeric fields group digits
  uint32_t displayCommas = 1;      // "Display.Commas": value labels group digits
  uint32_t lightBlock = 15790320;  // "DrawAlpha.LightBlock", 0xF0F0F0
  uint32_t darkBlock = 11842740;   // "DrawAlpha.DarkBlock", 0xB4B4B4

  // Reads the values; a missing or unreadable value takes its default.
  void Load(const char* settingsKeyName);
  // Writes back the two "DrawAlpha" values, and no other.
  void Save(const char* settingsKeyName) const;
};

}  // namespace kelv
