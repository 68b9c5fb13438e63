// BMP file and information headers (the 14-byte file header and the 40-byte
// information header, and the shorter headers of older files), little-endian byte
// images, format mapping and resolution.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv {

constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;
constexpr size_t kBmpHeadersSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;

// Compression codes of the information header.
constexpr uint32_t kBmpUncompressed = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;

struct BmpFileHeader {
  uint16_t type = 0x4D42;  // "BM"
  uint32_t fileSize = 0;
  uint16_t reserved1 = 0;
  uint16_t reserved2 = 0;
  uint32_t pixelOffset = 0;
};

struct BmpInfoHeader {
  uint32_t size = kBmpInfoHeaderSize;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = kBmpUncompressed;
  uint32_t imageSize = 0;
  int32_t pixelsPerMetreX = 0;
  int32_t pixelsPerMetreY = 0;
  uint32_t colorsUsed = 0;
  uint32_t colorsImportant = 0;
};

BmpFileHeader ParseBmpFileHeader(const uint8_t bytes[kBmpFileHeaderSize]);
BmpInfoHeader ParseBmpInfoHeader(const uint8_t bytes[kBmpInfoHeaderSize]);

// Older files carry a shorter information header, told apart by its size field: the
// 12-byte core header (16-bit width, height, planes and bit count; palette entries of
// 3 bytes) and cut-down headers of 16 to 39 bytes (the first fields of the 40-byte
// layout, palette entries of 4 bytes). Any other size is read as the 40-byte header.
constexpr uint32_t kBmpCoreHeaderSize = 12;
constexpr uint32_t kBmpShortestCutHeaderSize = 16;
bool BmpIsShortHeader(uint32_t size);
// The header from its first size bytes (a size BmpIsShortHeader accepts); the fields it
// leaves out read as 0: no compression, no resolution, the default palette.
BmpInfoHeader ParseBmpShortInfoHeader(const uint8_t* bytes, uint32_t size);
// Bytes per palette entry: 3 after a core header, else 4.
uint32_t BmpPaletteEntryBytes(const BmpInfoHeader& info);
void SerializeBmpFileHeader(const BmpFileHeader& header, uint8_t out[kBmpFileHeaderSize]);
void SerializeBmpInfoHeader(const BmpInfoHeader& header, uint8_t out[kBmpInfoHeaderSize]);

// Whether the rows are stored top-down (a negative height), the first row in the file
// being the top row of the picture.
inline bool BmpTopDown(const BmpInfoHeader& info) {
  return info.height < 0;
}

// The buffer format of a bit count (1, 4, 8, 16, 24, 32), or -1 for any other count.
int32_t BmpBufferFormat(uint32_t bitCount);
// Palette colours a file of that bit count has when its colors-used field is 0.
uint32_t BmpDefaultPaletteColors(uint32_t bitCount);

// Where the palette starts: just after the information header. Headers larger than
// 40 bytes (the later header versions) put it further on, short ones nearer.
uint64_t BmpPaletteOffset(const BmpInfoHeader& info);

// dpi from pixels per metre: integer part of ppm x 0.0254 (0 stays 0).
int32_t BmpDpiFromPixelsPerMetre(int32_t pixelsPerMetre);
// Pixels per metre written for a dpi: integer part of dpi x 100 x (1 / 2.54) + 1.
int32_t BmpPixelsPerMetreFromDpi(int32_t dpi);

}  // namespace kelv
