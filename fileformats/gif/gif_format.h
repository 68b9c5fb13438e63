// The GIF stream elements both filter directions share: block introducers, packed-byte
// fields, the interlaced row order and the code width of a color count.
#pragma once

#include <cstdint>

namespace kelv {

constexpr uint8_t kGifExtension = 0x21;
constexpr uint8_t kGifImageSeparator = 0x2C;
constexpr uint8_t kGifTrailer = 0x3B;
constexpr uint8_t kGifControlLabel = 0xF9;
constexpr uint8_t kGifApplicationLabel = 0xFF;

constexpr uint32_t kGifHeaderBytes = 6;
constexpr uint32_t kGifScreenBytes = 7;
constexpr uint32_t kGifDescriptorBytes = 9;  // after the separator
constexpr uint32_t kGifMaxSide = 65535;

// Disposal methods of the graphic control extension.
enum GifDisposal : uint8_t {
  kDisposeUnspecified = 0,
  kDisposeNone = 1,
  kDisposeBackground = 2,
  kDisposePrevious = 3,
};

// Packed bytes: screen and image descriptor (table flag, interlace, table size) and the
// graphic control extension (disposal, transparent flag).
constexpr bool GifHasTable(uint8_t packed) {
  return (packed & 0x80) != 0;
}
constexpr uint32_t GifTableEntries(uint8_t packed) {
  return 2u << (packed & 7);
}
constexpr bool GifInterlaced(uint8_t imagePacked) {
  return (imagePacked & 0x40) != 0;
}
constexpr uint8_t GifDisposalOf(uint8_t controlPacked) {
  return static_cast<uint8_t>((controlPacked >> 2) & 7);
}
constexpr bool GifTransparentFlag(uint8_t controlPacked) {
  return (controlPacked & 1) != 0;
}

// The stored position of picture row `row` in an interlaced image of `height` rows: rows
// 0, 8, 16... come first, then 4, 12..., then 2, 6..., then the odd rows.
constexpr uint32_t GifInterlacedPosition(uint32_t row, uint32_t height) {
  const uint32_t p1 = (height + 7) / 8;
  const uint32_t p2 = (height + 3) / 8;
  const uint32_t p3 = (height + 1) / 4;
  if (row % 8 == 0) return row / 8;
  if (row % 8 == 4) return p1 + row / 8;
  if (row % 4 == 2) return p1 + p2 + row / 4;
  return p1 + p2 + p3 + row / 2;
}

// The picture row of the n-th stored row (the inverse of GifInterlacedPosition).
constexpr uint32_t GifInterlacedRow(uint32_t n, uint32_t height) {
  const uint32_t p1 = (height + 7) / 8;
  const uint32_t p2 = (height + 3) / 8;
  const uint32_t p3 = (height + 1) / 4;
  if (n < p1) return n * 8;
  n -= p1;
  if (n < p2) return n * 8 + 4;
  n -= p2;
  if (n < p3) return n * 4 + 2;
  return (n - p3) * 2 + 1;
}

// Bits per pixel of the color tables and codes for a color count: 129..256 give 8, 65..128
// 7, ... 5..8 give 3; four or fewer (and anything above 256) give 2.
constexpr uint32_t GifBitsForColors(int32_t colors) {
  if (colors > 256) return 2;
  uint32_t bits = 2;
  while (bits < 8 && colors > (1 << bits)) ++bits;
  return bits;
}

}  // namespace kelv
