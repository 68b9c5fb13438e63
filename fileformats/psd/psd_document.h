// The structure of a layered picture file ("8BPS"): header, colour mode data, layer
// records with their masks and names, where every channel's data lies, and where the
// merged image starts. Reading it touches no pixels; everything is checked against the
// file's length before it is believed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileformats/psd/psd_source.h"

namespace kelv::psd {

enum ColorMode : uint16_t {
  kModeBitmap = 0,
  kModeGrayscale = 1,
  kModeIndexed = 2,
  kModeRgb = 3,
  kModeCmyk = 4,
  kModeMultichannel = 7,
  kModeDuotone = 8,
  kModeLab = 9,
};

enum Compression : uint16_t {
  kCompressionRaw = 0,
  kCompressionPackBits = 1,
  kCompressionZip = 2,
  kCompressionZipPredicted = 3,
};

// Channel ids of a layer's channel list.
constexpr int16_t kChannelTransparency = -1;
constexpr int16_t kChannelUserMask = -2;

constexpr uint32_t kHeaderBytes = 26;
constexpr uint32_t kMaxDimension = 30000;
constexpr uint16_t kMaxChannels = 56;
constexpr uint32_t kPaletteBytes = 768;

struct Header {
  uint16_t version = 0;
  uint16_t channels = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint16_t depth = 0;
  uint16_t mode = 0;
};

// A rectangle in canvas coordinates, bottom and right exclusive. An inverted one is empty.
struct Rect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  uint32_t Rows() const { return bottom > top ? static_cast<uint32_t>(int64_t{bottom} - top) : 0; }
  uint32_t Columns() const {
    return right > left ? static_cast<uint32_t>(int64_t{right} - left) : 0;
  }
  bool Empty() const { return Rows() == 0 || Columns() == 0; }
};

struct Channel {
  int16_t id = 0;
  uint64_t offset = 0;  // of the compression word
  uint64_t length = 0;  // compression word and rows
  uint16_t compression = kCompressionRaw;
  bool present = false;  // the data lies inside the file
};

struct Layer {
  Rect rect;
  Rect mask;  // the user mask's rectangle (channel -2)
  bool hasMask = false;
  std::vector<Channel> channels;
  char blendMode[5] = "norm";
  uint8_t opacity = 255;
  uint8_t clipping = 0;
  uint8_t flags = 0;
  std::string name;      // the record's own name, bytes as stored
  std::u16string title;  // the Unicode name when the record has one, else empty
  // Why the layer's pixels cannot be delivered; empty when they can.
  std::string unreadable;

  bool Visible() const { return (flags & 0x02) == 0; }
  // The Unicode name when there is one, else the stored name widened byte by byte.
  std::u16string DisplayName() const;
};

struct Document {
  Header header;
  uint64_t colorModeOffset = 0;  // of the colour mode data's length
  uint32_t colorModeLength = 0;
  std::vector<Layer> layers;  // in record order, the bottom layer first
  uint64_t mergedOffset = 0;  // of the merged image's compression word
  // Things the reader passed over or could not read, one sentence each.
  std::vector<std::string> notes;
};

enum class Status {
  kOk,
  kReadError,           // shorter than the header
  kNotPsd,              // another signature
  kUnsupportedVersion,  // 2 (large documents) or anything but 1
  kBadSize,             // width or height outside 1..30,000
  kBadChannels,         // channel count outside 1..56
};

const char* StatusText(Status status);

// Reads the structure of the file. Sections after the header that run past the file's
// end are cut where they stop making sense and said so in the notes; only the header
// can make the file unreadable.
Status ReadDocument(Source& source, Document& out);

// The indexed palette: the 768 bytes of the colour mode data (red, green and blue
// planes), or false when the data is shorter.
bool ReadPalette(Source& source, const Document& document, uint8_t planes[kPaletteBytes]);

// Big-endian fields.
inline uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace kelv::psd
