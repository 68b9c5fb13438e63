// The records of a native (kvd) document: the document header, one record per frame,
// one per layer and one pixel record per frame and layer.
#pragma once

#include <cstdint>

#include "server/file_records.h"

namespace kelv {

enum KvdRecordType : uint32_t {
  kDocumentHeaderRecordType = 1,
  kFrameRecordType = 2,
  kLayerRecordType = 3,
  kPixelRecordType = 4,
};

// Eleven little-endian 32-bit fields, as the record's payload holds them.
struct DocumentHeaderRecord {
  int32_t format;  // always 8
  int32_t frameCount;
  int32_t layerCount;
  int32_t width;
  int32_t height;
  int32_t stride;  // width x 4
  int32_t dpiX;
  int32_t dpiY;
  uint32_t durationLow;  // DocumentInfo frame duration, nanoseconds
  uint32_t durationHigh;
  int32_t flags;  // DocumentInfo flags
};

// Frame names hold 32 characters, the last always 0.
constexpr int kFrameNameChars = 32;

struct FrameRecord {
  int32_t durationMs;
  WCHAR name[kFrameNameChars];
};

// The layer record is the 104-byte LayerInfo with the name's 40th character 0.
using LayerRecord = LayerInfo;

static_assert(sizeof(DocumentHeaderRecord) == 44);
static_assert(sizeof(FrameRecord) == 68);
static_assert(sizeof(LayerRecord) == 104);

}  // namespace kelv
