// The constant per-class descriptors, one layout per kind. Words 0 (categoryFlags) and
// 1 (documentTypes) are common; the rest is laid out per kind. The settings pointer is
// filled by the object's constructor with the address of its own settings array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/records.h"
#include "win32/com.h"

namespace kelv {

#pragma pack(push, 4)

struct ColorFilterDescriptor {
  uint32_t categoryFlags;
  uint32_t documentTypes;
  uint32_t nameId;
  uint32_t dialogId;
  uint32_t bitmapIds[6];
  uint32_t settingCount;
  SettingValue* settings;
};

// Brushes (pixel filters), transitions and selection modifiers share this shape.
struct CompactDescriptor {
  uint32_t categoryFlags;
  uint32_t documentTypes;
  uint32_t nameId;
  uint32_t dialogId;
  uint32_t bitmapIds[2];
  uint32_t settingCount;
  SettingValue* settings;
};
using BrushDescriptor = CompactDescriptor;
using EffectDescriptor = CompactDescriptor;

struct ToolDescriptor {
  uint32_t categoryFlags;  // 768 with a selection mode, 256 without
  uint32_t documentTypes;
  uint32_t nameIds[3];  // draw, selection, path mode
  uint32_t dialogId;
  uint32_t bitmapIds[3];  // draw, selection, path mode
  uint32_t bitmapCopy[3];
  uint32_t cursors[2][20];  // two sets: 10 draw-mode, then 10 selection-mode cursors
  int32_t toolFlags[2];     // returned by GetToolFlags
  uint32_t settingCount;
  SettingValue* settings;
};

// The file filter descriptor in its import and export forms.
struct FileFilterDescriptor {
  struct Import {
    uint32_t categoryFlags;  // 1
    uint32_t documentTypes;  // document classes handled
    uint32_t nameId;
    uint32_t descriptionId;
    uint32_t extensionId;
    uint32_t dialogId;  // 0: import filters show no page
    uint32_t bitmapId;
    uint32_t reserved;
    uint32_t settingCount;
    SettingValue* settings;
    CLSID counterpart;
  };
  struct Export {
    uint32_t categoryFlags;  // 2
    uint32_t documentTypes;
    uint32_t nameId;
    uint32_t descriptionId;
    uint32_t extensionId;
    uint32_t dialogId;
    uint32_t exportFlag;
    uint32_t bitmapId;
    uint32_t reserved;
    uint32_t settingCount;
    SettingValue* settings;
    uint32_t capabilities[12];  // per BufferFormat 0..11
    int32_t defaultFormat;
    int32_t defaultTransparencyMode;
    int32_t defaultColorCount;
    int32_t defaultLocalPalettes;
    double defaultHostPercent;
    int32_t defaultPaletteOption;
    int32_t defaultRenderOption;
    double defaultRenderLevel;
    CLSID counterpart;
  };
};

#pragma pack(pop)

// On a 32-bit target the settings pointer is one word; on LP64 it takes two, so each
// record is 4 bytes longer and the words after the pointer move by 4.
constexpr size_t kPointerGrowth = sizeof(void*) - 4;
static_assert(sizeof(ColorFilterDescriptor) == 12 * 4 + kPointerGrowth);
static_assert(offsetof(ColorFilterDescriptor, settings) == 11 * 4);
static_assert(sizeof(CompactDescriptor) == 8 * 4 + kPointerGrowth);
static_assert(offsetof(CompactDescriptor, settings) == 7 * 4);
static_assert(sizeof(ToolDescriptor) == 56 * 4 + kPointerGrowth);
static_assert(offsetof(ToolDescriptor, cursors) == 12 * 4 &&
              offsetof(ToolDescriptor, toolFlags) == 52 * 4 &&
              offsetof(ToolDescriptor, settings) == 55 * 4);
static_assert(sizeof(FileFilterDescriptor::Import) == 14 * 4 + kPointerGrowth);
static_assert(offsetof(FileFilterDescriptor::Import, settings) == 9 * 4);
static_assert(offsetof(FileFilterDescriptor::Import, counterpart) == 10 * 4 + kPointerGrowth);
static_assert(sizeof(FileFilterDescriptor::Export) == 37 * 4 + kPointerGrowth);
static_assert(offsetof(FileFilterDescriptor::Export, settings) == 10 * 4);
static_assert(offsetof(FileFilterDescriptor::Export, capabilities) == 11 * 4 + kPointerGrowth);
static_assert(offsetof(FileFilterDescriptor::Export, defaultHostPercent) ==
              27 * 4 + kPointerGrowth);
static_assert(offsetof(FileFilterDescriptor::Export, counterpart) == 33 * 4 + kPointerGrowth);

}  // namespace kelv
