// The compiled form of a module's resource script. The resource compiler emits one
// ModuleResources table per module; the module hands it to the platform when it is
// loaded (KelvRegisterModule), and LoadStringA, LoadImageA, LoadCursorA and the dialog
// functions look resources up in it by the module's instance handle.
#pragma once

#include "win32/types.h"

namespace kelv::res {

// One string-table entry; text is in code page 1252, null-terminated.
struct StringEntry {
  uint32_t id;
  const char* text;
};

// A bitmap: rows top to bottom, each pixel 0xAARRGGBB.
struct BitmapEntry {
  uint32_t id;
  int32_t width;
  int32_t height;
  const uint32_t* pixels;
};

// A cursor (cursor-group resource): 0xAARRGGBB pixels, top-down, with its hot spot.
struct CursorEntry {
  uint32_t id;
  int32_t width;
  int32_t height;
  int32_t hotX;
  int32_t hotY;
  const uint32_t* pixels;
};

// One control of a dialog template. Coordinates are dialog units. className is
// the window class ("STATIC", "BUTTON", "EDIT", "COMBOBOX", "LISTBOX",
// "msctls_trackbar32", "msctls_updown32", "ToolbarWindow32", "RichEdit20W", ...).
// style already includes WS_CHILD and the control's default style bits.
struct DialogControl {
  const char* className;
  const char* text;
  uint32_t id;
  int16_t x;
  int16_t y;
  int16_t cx;
  int16_t cy;
  uint32_t style;
  uint32_t exStyle;
};

// A dialog template, parsed at build time into plain data.
struct DialogTemplate {
  uint32_t id;
  uint32_t style;
  uint32_t exStyle;
  int16_t x;
  int16_t y;
  int16_t cx;
  int16_t cy;
  const char* caption;   // may be empty
  const char* fontName;  // "MS Sans Serif" unless the script names another
  uint16_t pointSize;    // 8 unless the script names another
  const DialogControl* controls;
  uint32_t controlCount;
};

struct ModuleResources {
  const StringEntry* strings;
  uint32_t stringCount;
  const BitmapEntry* bitmaps;
  uint32_t bitmapCount;
  const CursorEntry* cursors;
  uint32_t cursorCount;
  const DialogTemplate* dialogs;
  uint32_t dialogCount;
};

}  // namespace kelv::res

// Registers a loaded module with the platform: addressInModule is any address
// inside the module (dladdr finds its file name), resources its compiled script
// (may be null). Returns the module's instance handle, the same handle for the same
// module until KelvUnregisterModule.
extern "C" WINBASEAPI HINSTANCE KelvRegisterModule(const void* addressInModule,
                                                   const kelv::res::ModuleResources* resources);
extern "C" WINBASEAPI void KelvUnregisterModule(HINSTANCE instance);
// The compiled resources of a registered module, or null.
extern "C" WINBASEAPI const kelv::res::ModuleResources* KelvModuleResources(HINSTANCE instance);
