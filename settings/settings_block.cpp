// Loading and saving the settings block, and the reset of the module's registry tree.
#include "settings/settings_block.h"

#include <cstdio>
#include <cstring>

#include "server/registry_tree.h"
#include "win32/registry.h"

namespace kelv {
namespace {

// Moves a settings block between memory and the registry by walking tables that tie a group key
// and value name to a member pointer and a default. Loading visits each group, opens its key once
// and reads the rows whose group matches; saving does the same for the leading dword rows only.
// SettingsKeyPath builds the key paths here and for the display preferences. DeleteSettingsTree
// works one level higher and removes everything stored under a settings key name.
struct DwordMember {
  const char* group;
  const char* name;
  uint32_t SettingsBlock::*member;
  uint32_t defaultValue;
};
// The defaults in both tables repeat the initializers in the class, so a change to one must be
// made to the other, or a fresh block and a loaded one would differ.
struct RealMember {
  const char* group;
  const char* name;
  double SettingsBlock::*member;
  double defaultValue;
};

// Table order is registry order; the first nine are the tool members that are saved.
constexpr DwordMember kDwordMembers[] = {
    {"Shape", "Modifiers.Move", &SettingsBlock::shapeMoveKeys, 32},
    {"Shape", "Modifiers.Rotate", &SettingsBlock::shapeRotateKeys, 8},
    {"Shape", "Modifiers.Center", &SettingsBlock::shapeCenterKeys, 4},
    {"Line", "Modifiers.Move", &SettingsBlock::lineMoveKeys, 32},
    {"Line", "Modifiers.Bound.Rotate", &SettingsBlock::lineAngleKeys, 8},
    {"Line", "Bound.Rotate.Amount", &SettingsBlock::lineAngleStep, 15},
    {"Line", "Modifiers.Center", &SettingsBlock::lineCenterKeys, 4},
    {"ClosedShape", "Modifiers.NoDraw", &SettingsBlock::closedShapeNoDrawKeys, 32},
    {"Pencil", "Modifiers.NoDraw", &SettingsBlock::pencilNoDrawKeys, 32},
    {"SelectionAdjustments", "Feather.MaxAmount", &SettingsBlock::featherMaximum, 100},
    {"SelectionAdjustments", "Expand.MaxAmount", &SettingsBlock::expandMaximum, 100},
    {"SelectionAdjustments", "Contract.MaxAmount", &SettingsBlock::contractMaximum, 100},
    {"Import.JPG", "DefaultQuality", &SettingsBlock::jpegDefaultQuality, 75},
};
// Counted by position: a row inserted among the first nine pushes the Pencil row out of what is
// saved.
constexpr size_t kSavedDwordMembers = 9;

constexpr RealMember kRealMembers[] = {
    {"Clf.EllipticalGradient", "StretchX.Min", &SettingsBlock::ellipticalStretchXMin, 0.4},
    {"Clf.EllipticalGradient", "StretchY.Min", &SettingsBlock::ellipticalStretchYMin, 0.4},
    {"Clf.EllipticalGradient", "StretchX.Max", &SettingsBlock::ellipticalStretchXMax, 1.8},
    {"Clf.EllipticalGradient", "StretchY.Max", &SettingsBlock::ellipticalStretchYMax, 1.8},
    {"Clf.LinearGradient", "Stretch.Min", &SettingsBlock::linearStretchMin, 0.05},
    {"Clf.LinearGradient", "Stretch.Max", &SettingsBlock::linearStretchMax, 1.5},
};

// A group used in either table must be listed here, or its rows are never read.
constexpr const char* kGroups[] = {"Shape",
                                   "Line",
                                   "ClosedShape",
                                   "Pencil",
                                   "SelectionAdjustments",
                                   "Import.JPG",
                                   "Clf.EllipticalGradient",
                                   "Clf.LinearGradient"};
// Must name the groups of the saved rows: 3 Shape, 4 Line, 1 ClosedShape and 1 Pencil make the
// nine.
constexpr const char* kSavedGroups[] = {"Shape", "Line", "ClosedShape", "Pencil"};

// Creates the group key if it is missing, so loading can leave empty keys behind. The caller
// closes the returned key.
HKEY OpenGroup(const char* keyName, const char* group) {
  char path[260];
  SettingsKeyPath(path, sizeof(path), keyName, "Tools", group);
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

}  // namespace

void SettingsKeyPath(char* out, size_t size, const char* settingsKeyName, const char* section,
                     const char* group) {
  std::snprintf(out, size, "%s%s\\%s\\%s", "Software\\Talix\\", settingsKeyName, section, group);
}

// Once a group's key is open, a value that is absent overwrites the member with its default, even
// if the member had been changed in memory.
void SettingsBlock::LoadSettingsBlock(const char* keyName) {
  for (const char* group : kGroups) {
    HKEY key = OpenGroup(keyName, group);
    if (!key) continue;  // members keep their current values
    for (const DwordMember& m : kDwordMembers) {
      if (std::strcmp(m.group, group) != 0) continue;
      // Starts at zero so that a short value leaves the upper bytes clear: a single stored byte of
      // 0x20 reads as 32.
      uint32_t value = 0;
      // Goes in as the buffer's capacity and comes back as the stored length, so it is set afresh
      // for each row.
      DWORD size = sizeof(value);
      // The stored type is not examined: any value of 4 bytes or less is taken.
      if (RegQueryValueExA(key, m.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS) {
        this->*m.member = value;
      } else {
        this->*m.member = m.defaultValue;
      }
    }
    for (const RealMember& m : kRealMembers) {
      if (std::strcmp(m.group, group) != 0) continue;
      double value = 0;
      DWORD size = sizeof(value);
      DWORD type = REG_NONE;
      // Stricter than the dword rows: only 8 bytes of REG_BINARY count as a double. The text "0.4"
      // or a 4-byte REG_DWORD falls back to the default.
      if (RegQueryValueExA(key, m.name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
              ERROR_SUCCESS &&
          type == REG_BINARY && size == sizeof(value)) {
        this->*m.member = value;
      } else {
        this->*m.member = m.defaultValue;
      }
    }
    RegCloseKey(key);
  }
}

void SettingsBlock::SaveSettingsBlock(const char* keyName) {
  for (const char* group : kSavedGroups) {
    HKEY key = OpenGroup(keyName, group);
    if (!key) continue;
    for (size_t i = 0; i < kSavedDwordMembers; ++i) {
      const DwordMember& m = kDwordMembers[i];
      if (std::strcmp(m.group, group) != 0) continue;
      uint32_t value = this->*m.member;
      RegSetValueExA(key, m.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value));
    }
    RegCloseKey(key);
  }
}

// The destructor is private, so outside code ends a block through this call. The block must come
// from new, and the pointer is dead afterwards.
void SettingsBlock::DeletingDestructor() {
  delete this;
}

long DeleteSettingsTree(const char* settingsKeyName) {
  char path[260];
  // The path stops at the settings key name, so Kernel\Display goes along with Tools.
  std::snprintf(path, sizeof(path), "%s%s", "Software\\Talix\\", settingsKeyName);
  return DeleteKeyTree(HKEY_CURRENT_USER, path, KEY_ENUMERATE_SUB_KEYS | DELETE, 260);
}

}  // namespace kelv
