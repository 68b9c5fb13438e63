// Records that cross the plug-in interfaces: settings, names, host context, pixels,
// pixel requests, filter regions and canvas information.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

namespace kelv {

// Setting record types.
enum SettingType : int32_t {
  kSettingEmpty = 0,
  kSettingInteger = 1,
  kSettingSixIntegers = 2,
  kSettingReal = 3,
  kSettingBytes = 4,
  kSettingText = 5,
};

#pragma pack(push, 4)

// One typed setting, 32 bytes; the host reads and writes arrays of them in place.
struct SettingValue {
  int32_t type;
  uint16_t continuous;  // edited with a slider, numeric field or colour control
  uint16_t enabled;     // bit 0: the editing control was enabled
  union {
    struct {
      int32_t value;
      int32_t minimum;
      int32_t maximum;
    } integer;
    int32_t six[6];
    struct {
      double value;
      double minimum;
      double maximum;
    } real;
    struct {
      uint32_t count;
      uint8_t* data;
    } bytes;
    struct {
      uint32_t count;  // characters without the terminator
      WCHAR* chars;
    } text;
  };
};

// What GetNames fills: the name and three mode names, then 1, 0, 0.
struct PluginNames {
  WCHAR name[100];
  WCHAR modeNames[3][100];
  int32_t one;
  int32_t zero1;
  int32_t zero2;
};

// The record given to SetHostContext.
struct HostContext {
  uint32_t field0;
  uint32_t field1;
  uint32_t field2;
  uint32_t ownerWindow;    // window owning modal dialogs (a 32-bit HWND value)
  uint32_t resetSettings;  // nonzero: reset the plug-in settings to their defaults
  uint32_t category;       // the categoryFlags bit the plug-in is used in
};

// One pixel of 16-bit channels, blue, green, red, alpha.
struct Pixel64 {
  uint16_t blue;
  uint16_t green;
  uint16_t red;
  uint16_t alpha;
};

// One pixel of 8-bit channels, blue, green, red, alpha.
struct Pixel32 {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t alpha;
};

// Pixel format numbers of PixelRequest and FilterRegion.
enum PixelFormat : int32_t { kPixelFormat32 = 0, kPixelFormat64 = 1 };

// A rectangle of bitmap pixels asked of the host into a plug-in's buffer.
struct PixelRequest {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive
  int32_t bottom;  // exclusive
  int32_t format;
  void* pixels;
};

// A rectangle with a buffer exchanged with the host, and how to combine it.
struct FilterRegion {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t format;
  Pixel64* pixels;
  int32_t boundsLeft;
  int32_t boundsTop;
  int32_t boundsRight;
  int32_t boundsBottom;
  double scale;
  int32_t resultCode;
};

// Result codes of FilterRegion.
enum ResultCode : int32_t {
  kResultFinal = 1000,  // all four channels final, effect weighted by the coverage
  kResultColorKeepAlpha = 1001,
  kResultPaint = 1002,
  kResultFiltered = 1003,
  kResultPaintOver = 1004,
  kResultShadow = 1015,
};

struct CanvasInfo {
  int32_t antialias;
  int32_t width;
  int32_t height;
};

#pragma pack(pop)

// Layout checks. Records without pointers keep their documented sizes; in records
// with a pointer every field up to the pointer keeps its offset, the rest move by 4.
static_assert(sizeof(SettingValue) == 32);
static_assert(offsetof(SettingValue, continuous) == 4 && offsetof(SettingValue, enabled) == 6);
static_assert(offsetof(SettingValue, integer.value) == 8 &&
              offsetof(SettingValue, integer.minimum) == 12 &&
              offsetof(SettingValue, integer.maximum) == 16);
static_assert(offsetof(SettingValue, six) == 8);
static_assert(offsetof(SettingValue, real.value) == 8 &&
              offsetof(SettingValue, real.minimum) == 16 &&
              offsetof(SettingValue, real.maximum) == 24);
static_assert(offsetof(SettingValue, bytes.count) == 8 && offsetof(SettingValue, bytes.data) == 12);
static_assert(offsetof(SettingValue, text.count) == 8 && offsetof(SettingValue, text.chars) == 12);
static_assert(sizeof(PluginNames) == 812 && offsetof(PluginNames, modeNames) == 200 &&
              offsetof(PluginNames, one) == 800);
static_assert(sizeof(HostContext) == 24 && offsetof(HostContext, ownerWindow) == 12 &&
              offsetof(HostContext, category) == 20);
static_assert(sizeof(Pixel64) == 8 && sizeof(Pixel32) == 4);
static_assert(offsetof(PixelRequest, format) == 16 && offsetof(PixelRequest, pixels) == 20);
static_assert(sizeof(PixelRequest) == 24 + (sizeof(void*) - 4));
static_assert(offsetof(FilterRegion, pixels) == 20);
static_assert(offsetof(FilterRegion, boundsLeft) == 24 + (sizeof(void*) - 4));
static_assert(offsetof(FilterRegion, scale) == 40 + (sizeof(void*) - 4));
static_assert(offsetof(FilterRegion, resultCode) == 48 + (sizeof(void*) - 4));
static_assert(sizeof(FilterRegion) == 52 + (sizeof(void*) - 4));
static_assert(sizeof(CanvasInfo) == 12);

}  // namespace kelv
