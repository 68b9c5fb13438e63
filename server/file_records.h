// Records of the file filter interfaces: buffer formats, document, frame and layer
// information, palettes and render requests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win32/types.h"

namespace kelv {

// Pixel layouts of the buffers exchanged with file filters.
enum BufferFormat : int32_t {
  kBuffer1Bit = 0,
  kBuffer4Bit = 1,
  kBuffer8Bit = 2,
  kBuffer16BitIndexed = 3,
  kBufferGray8 = 4,
  kBuffer16Bit = 5,
  kBuffer555 = 6,
  kBufferBGR24 = 7,
  kBufferBGRA32 = 8,
  kBufferBGRA64 = 9,
  kBuffer10 = 10,
  kBuffer11 = 11,
  kBufferFormatCount = 12,
};

// The layer selector that asks for the composite of all layers.
constexpr int32_t kAllLayers = 0x0FFFFFFF;

#pragma pack(push, 4)

struct DocumentInfo {
  int32_t format;
  int32_t firstFrame;
  int32_t frameCount;
  int32_t layerCount;
  int32_t stride;
  int32_t width;
  int32_t height;
  int32_t paletteColors;
  int32_t dpiX;
  int32_t dpiY;
  int64_t physicalWidth;   // nanometres
  int64_t physicalHeight;  // nanometres
  int32_t one;
  int64_t frameDuration;  // nanoseconds
  int32_t flags;          // 0x01 several frames, 0x10 fixed frame rate
  uint8_t zero[16];
};

struct FrameInfo {
  int64_t duration;  // nanoseconds
  WCHAR name[40];
};

struct PaletteRecord {
  int32_t capacity;
  int32_t used;
  int32_t reserved;
  uint8_t entries[256][4];  // blue, green, red, alpha
  uint8_t hostSpace[1024];
};

struct PaletteRequest {
  int32_t firstFrame;
  int32_t lastFrame;
  int32_t layer;
  int32_t paletteOption;
  int32_t colorCount;
  int32_t transparencyMode;
};

struct RenderRequest {
  int32_t format;
  int32_t frame;
  int32_t layer;
  void* buffer;
  int32_t bufferSize;
  int32_t renderOption;
  double renderLevel;
  int32_t transparencyMode;
};

#pragma pack(pop)

#pragma pack(push, 2)
struct LayerInfo {
  WCHAR name[40];
  int32_t value80;
  int32_t value84;
  int16_t value88;
  int32_t value90;
  int32_t value94;
  int16_t value98;
  int32_t value100;
};
#pragma pack(pop)

// Type strings returned by GetTypeStrings.
struct ImportTypeStrings {
  WCHAR description[100];
  WCHAR extension[10];
};
struct ExportTypeStrings {
  WCHAR description[100];
  WCHAR extension[10];
  int32_t exportFlag;
};

static_assert(sizeof(DocumentInfo) == 88 && offsetof(DocumentInfo, physicalWidth) == 40 &&
              offsetof(DocumentInfo, one) == 56 && offsetof(DocumentInfo, frameDuration) == 60 &&
              offsetof(DocumentInfo, flags) == 68 && offsetof(DocumentInfo, zero) == 72);
static_assert(sizeof(FrameInfo) == 88 && offsetof(FrameInfo, name) == 8);
static_assert(sizeof(LayerInfo) == 104 && offsetof(LayerInfo, value80) == 80 &&
              offsetof(LayerInfo, value88) == 88 && offsetof(LayerInfo, value90) == 90 &&
              offsetof(LayerInfo, value98) == 98 && offsetof(LayerInfo, value100) == 100);
static_assert(sizeof(PaletteRecord) == 2060 && offsetof(PaletteRecord, entries) == 12);
static_assert(sizeof(PaletteRequest) == 24);
static_assert(offsetof(RenderRequest, buffer) == 12);
static_assert(offsetof(RenderRequest, bufferSize) == 16 + (sizeof(void*) - 4));
static_assert(offsetof(RenderRequest, renderLevel) == 24 + (sizeof(void*) - 4));
static_assert(sizeof(RenderRequest) == 36 + (sizeof(void*) - 4));
static_assert(sizeof(ImportTypeStrings) == 220 && sizeof(ExportTypeStrings) == 224);

// Bits per pixel of a buffer format; 0 for numbers outside the table.
constexpr uint32_t BufferFormatBits(int32_t format) {
  constexpr uint32_t kBits[kBufferFormatCount] = {1, 4, 8, 16, 8, 16, 16, 24, 32, 64, 16, 32};
  return format >= 0 && format < kBufferFormatCount ? kBits[format] : 0;
}

// Bytes per row, padded to a multiple of 4.
constexpr uint32_t BufferStride(uint32_t bits, uint32_t width) {
  return ((bits * width + 7) / 8 + 3) & ~3u;
}

}  // namespace kelv
