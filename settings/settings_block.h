// The plug-in settings block: shared preferences of the tools, the selection
// modifiers, the JPEG importer and the gradients, kept in the registry under
// HKEY_CURRENT_USER\Software\Talix\<settings key>\Tools\<group>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv {

class SettingsBlock final {
 public:
  SettingsBlock() = default;
  SettingsBlock(const SettingsBlock&) = delete;
  SettingsBlock& operator=(const SettingsBlock&) = delete;

  virtual void LoadSettingsBlock(const char* settingsKeyName);  // 0
  virtual void SaveSettingsBlock(const char* settingsKeyName);  // 1
  virtual void DeletingDestructor();                            // 2
  virtual void Reserved3() {}                                   // 3

  // Members, in registry order; each holds its default until loaded.
  uint32_t shapeMoveKeys = 32;
  uint32_t shapeRotateKeys = 8;
  uint32_t shapeCenterKeys = 4;
  uint32_t lineMoveKeys = 32;
  uint32_t lineAngleKeys = 8;
  uint32_t lineAngleStep = 15;
  uint32_t lineCenterKeys = 4;
  uint32_t closedShapeNoDrawKeys = 32;
  uint32_t pencilNoDrawKeys = 32;
  uint32_t featherMaximum = 100;
  uint32_t expandMaximum = 100;
  uint32_t contractMaximum = 100;
  uint32_t jpegDefaultQuality = 75;
  double ellipticalStretchXMin = 0.4;
  double ellipticalStretchYMin = 0.4;
  double ellipticalStretchXMax = 1.8;
  double ellipticalStretchYMax = 1.8;
  double linearStretchMin = 0.05;
  double linearStretchMax = 1.5;

 private:
  ~SettingsBlock() = default;
};

// Deletes the tree Software\Talix\<settings key> under HKEY_CURRENT_USER (the tool
// reset); returns the Win32 status of the deletion.
long DeleteSettingsTree(const char* settingsKeyName);

// Builds "Software\Talix\<key>\<section>\<group>" into out (at least 260 bytes).
void SettingsKeyPath(char* out, size_t size, const char* settingsKeyName, const char* section,
                     const char* group);

}  // namespace kelv
