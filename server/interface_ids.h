// Interface and class identifiers of the plug-in family.
#pragma once

#include "win32/com.h"

namespace kelv {

// Interfaces are {C53420xx-48BD-11D1-B823-444553540000}.
constexpr IID PluginIid(uint8_t xx) {
  // Builds the fixed GUIDs by which hosts and the class tables name the family's interfaces and
  // classes. Two constexpr functions put an 8-bit number into the low byte of a shared pattern,
  // and the constants below are made from the interface one. The two bases differ, 0xC5342000
  // against 0xC5342500, so an interface and a class with the same number still get different
  // GUIDs: 0x10 gives 0xC5342010 for one and 0xC5342510 for the other.
  return IID{0xC5342000u | xx, 0x48BD, 0x11D1, {0xB8, 0x23, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}
// Classes are {C53425xx-48BD-11D1-B823-444553540000}.
constexpr CLSID PluginClsid(uint8_t xx) {
  return CLSID{0xC5342500u | xx, 0x48BD, 0x11D1, {0xB8, 0x23, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
}

inline constexpr IID IID_IPlugin = PluginIid(0x00);
inline constexpr IID IID_IFileFilter = PluginIid(0x01);
inline constexpr IID IID_IImportFilter = PluginIid(0x02);
inline constexpr IID IID_IExportFilter = PluginIid(0x03);
inline constexpr IID IID_IPluginOptions = PluginIid(0x04);
inline constexpr IID IID_IBitmapImportFilter = PluginIid(0x10);
inline constexpr IID IID_IBitmapExportFilter = PluginIid(0x11);
inline constexpr IID IID_IBitmapTool = PluginIid(0x12);
inline constexpr IID IID_IBitmapPixelFilter = PluginIid(0x13);
inline constexpr IID IID_IBitmapColorFilter = PluginIid(0x14);
inline constexpr IID IID_IBitmapEffect = PluginIid(0x32);

// categoryFlags bits.
enum CategoryFlag : uint32_t {
  kCategoryImport = 0x1,
  kCategoryExport = 0x2,
  kCategoryPixelFilter = 0x10,
  kCategoryDrawTool = 0x100,
  kCategorySelectionTool = 0x200,
  kCategoryPathTool = 0x400,
  // Covers bits 12 to 17; the tests for 0x1000, 0x2000 and 0x3C000 in BitmapIdFor together make up
  // this same mask.
  kCategoryColorFilterMask = 0x3F000,
  kCategoryTransition = 0x100000,
  kCategorySelectionModifier = 0x200000,
};

}  // namespace kelv
