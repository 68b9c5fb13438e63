// BMP headers: byte images, format mapping and resolution.
#include "fileformats/bmp/bmp_headers.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelv {
namespace {

// Converts the two BMP headers between their file bytes and structs, and derives palette layout,
// buffer format and resolution from the parsed fields. Bytes are assembled by shifts at fixed
// offsets, so neither host byte order nor struct padding matters. Values are passed through
// unvalidated; the import filter decides what to reject.
uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Read32(const uint8_t* p) {
  // Each byte is widened before shifting: as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Write32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

BmpFileHeader ParseBmpFileHeader(const uint8_t bytes[kBmpFileHeaderSize]) {
  BmpFileHeader h;
  h.type = Read16(bytes);
  h.fileSize = Read32(bytes + 2);
  h.reserved1 = Read16(bytes + 6);
  h.reserved2 = Read16(bytes + 8);
  h.pixelOffset = Read32(bytes + 10);
  return h;
}

BmpInfoHeader ParseBmpInfoHeader(const uint8_t bytes[kBmpInfoHeaderSize]) {
  BmpInfoHeader h;
  h.size = Read32(bytes);
  h.width = static_cast<int32_t>(Read32(bytes + 4));
  // The cast restores the sign: 0xFFFFFFF6 becomes -10, which BmpTopDown reads as ten rows stored
  // top-down.
  h.height = static_cast<int32_t>(Read32(bytes + 8));
  h.planes = Read16(bytes + 12);
  h.bitCount = Read16(bytes + 14);
  h.compression = Read32(bytes + 16);
  h.imageSize = Read32(bytes + 20);
  h.pixelsPerMetreX = static_cast<int32_t>(Read32(bytes + 24));
  h.pixelsPerMetreY = static_cast<int32_t>(Read32(bytes + 28));
  h.colorsUsed = Read32(bytes + 32);
  h.colorsImportant = Read32(bytes + 36);
  return h;
}

bool BmpIsShortHeader(uint32_t size) {
  return size == kBmpCoreHeaderSize ||
         (size >= kBmpShortestCutHeaderSize && size < kBmpInfoHeaderSize);
}

BmpInfoHeader ParseBmpShortInfoHeader(const uint8_t* bytes, uint32_t size) {
  if (size == kBmpCoreHeaderSize) {
    BmpInfoHeader h;
    h.size = size;
    // Core dimensions are unsigned 16-bit, so the height is never negative and these files always
    // count as bottom-up.
    h.width = Read16(bytes + 4);
    h.height = Read16(bytes + 6);
    h.planes = Read16(bytes + 8);
    h.bitCount = Read16(bytes + 10);
    return h;
  }
  // Zero-filling supplies the fields past the cut. The size field keeps its short value, which
  // BmpPaletteOffset needs later.
  uint8_t full[kBmpInfoHeaderSize] = {};
  std::memcpy(full, bytes, std::min<uint32_t>(size, kBmpInfoHeaderSize));
  return ParseBmpInfoHeader(full);
}

uint32_t BmpPaletteEntryBytes(const BmpInfoHeader& info) {
  return info.size == kBmpCoreHeaderSize ? 3 : 4;
}

void SerializeBmpFileHeader(const BmpFileHeader& h, uint8_t out[kBmpFileHeaderSize]) {
  Write16(out, h.type);
  Write32(out + 2, h.fileSize);
  Write16(out + 6, h.reserved1);
  Write16(out + 8, h.reserved2);
  Write32(out + 10, h.pixelOffset);
}

// Forty bytes are filled whatever h.size says, so the two agree only when it is 40.
void SerializeBmpInfoHeader(const BmpInfoHeader& h, uint8_t out[kBmpInfoHeaderSize]) {
  Write32(out, h.size);
  Write32(out + 4, static_cast<uint32_t>(h.width));
  Write32(out + 8, static_cast<uint32_t>(h.height));
  Write16(out + 12, h.planes);
  Write16(out + 14, h.bitCount);
  Write32(out + 16, h.compression);
  Write32(out + 20, h.imageSize);
  Write32(out + 24, static_cast<uint32_t>(h.pixelsPerMetreX));
  Write32(out + 28, static_cast<uint32_t>(h.pixelsPerMetreY));
  Write32(out + 32, h.colorsUsed);
  Write32(out + 36, h.colorsImportant);
}

int32_t BmpBufferFormat(uint32_t bitCount) {
  switch (bitCount) {
    case 1:
      return 0;
    case 4:
      return 1;
    case 8:
      return 2;
    case 16:
      return 6;
    case 24:
      return 7;
    case 32:
      return 8;
    default:
      return -1;
  }
}

uint32_t BmpDefaultPaletteColors(uint32_t bitCount) {
  // The format test excludes counts such as 0 and 2, which would otherwise give 1 and 4 colours; 4
  // gives 16, 24 gives 0.
  return bitCount <= 8 && BmpBufferFormat(bitCount) >= 0 ? 1u << bitCount : 0;
}

uint64_t BmpPaletteOffset(const BmpInfoHeader& info) {
  // Size 12 gives 26, 40 gives 54 and 108 gives 122; a size of 13 falls back to 54. The 64-bit sum
  // keeps a huge size from wrapping.
  return info.size > kBmpInfoHeaderSize || BmpIsShortHeader(info.size)
             ? kBmpFileHeaderSize + uint64_t{info.size}
             : kBmpHeadersSize;
}

int32_t BmpDpiFromPixelsPerMetre(int32_t pixelsPerMetre) {
  return static_cast<int32_t>(pixelsPerMetre * 0.0254);
}

int32_t BmpPixelsPerMetreFromDpi(int32_t dpi) {
  // Adding 1 offsets both truncations: 96 dpi gives 3780, which reads back as 96, whereas 3779
  // would read back as 95.
  double ppm = dpi * 100.0 * 0.39370078740157477 + 1.0;
  // Resolutions beyond what the field holds are pinned to its ends.
  if (ppm >= 2147483647.0) return INT32_MAX;
  if (ppm <= -2147483648.0) return INT32_MIN;
  // The range tests come first because converting an out-of-range double to an integer is
  // undefined.
  return static_cast<int32_t>(ppm);
}

}  // namespace kelv
