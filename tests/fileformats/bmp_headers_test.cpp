// BMP headers: byte images, the format mapping, palette placement and resolutions.
#include <gtest/gtest.h>

#include <cstring>

#include "fileformats/bmp/bmp_headers.h"

namespace kelv {
namespace {

// Checks the BMP header code against fixed byte arrays and small tables. Round trips serialize a
// struct and parse it back, and single bytes are compared as well, since writer and reader could
// share a wrong field offset and still agree. The table tests look values up by bit depth or
// header size and stream that key into the failure message. No test depends on another.
TEST(BmpHeaders, InfoHeaderRoundTrip) {
  BmpInfoHeader h;
  h.width = 17;
  h.height = -9;
  h.bitCount = 4;
  h.compression = kBmpRle4;
  h.imageSize = 1234;
  h.pixelsPerMetreX = 2835;
  h.pixelsPerMetreY = 3780;
  h.colorsUsed = 12;
  uint8_t bytes[kBmpInfoHeaderSize];
  SerializeBmpInfoHeader(h, bytes);
  EXPECT_EQ(bytes[0], 40);
  // Height follows the 4-byte size and the 4-byte width, so its lowest byte is at index 8; -9 is
  // 0xFFFFFFF7.
  EXPECT_EQ(bytes[8], 0xF7);  // -9, little-endian
  BmpInfoHeader back = ParseBmpInfoHeader(bytes);
  EXPECT_EQ(back.width, 17);
  EXPECT_EQ(back.height, -9);
  // The test never sets planes, so this 1 has to come from the header code.
  EXPECT_EQ(back.planes, 1);
  EXPECT_EQ(back.bitCount, 4);
  EXPECT_EQ(back.compression, kBmpRle4);
  EXPECT_EQ(back.imageSize, 1234u);
  EXPECT_EQ(back.pixelsPerMetreY, 3780);
  EXPECT_EQ(back.colorsUsed, 12u);
}

TEST(BmpHeaders, FileHeaderStartsWithTheSignature) {
  BmpFileHeader h;
  // 118 is where pixels start after a 40-byte header and 16 palette entries: 54 + 16 * 4.
  h.pixelOffset = 118;
  uint8_t bytes[kBmpFileHeaderSize];
  SerializeBmpFileHeader(h, bytes);
  EXPECT_EQ(bytes[0], 0x42);
  EXPECT_EQ(bytes[1], 0x4D);
  EXPECT_EQ(ParseBmpFileHeader(bytes).pixelOffset, 118u);
}

TEST(BmpHeaders, FormatMapping) {
  struct Row {
    uint32_t bits;
    int32_t format;
    uint32_t defaultColors;
  };
  // Depths 1, 4 and 8 default to 2^bits colours, and deeper ones have no default palette. Depths
  // without a format give -1 and 0 colours.
  const Row rows[] = {{1, 0, 2},  {4, 1, 16}, {8, 2, 256}, {16, 6, 0}, {24, 7, 0},
                      {32, 8, 0}, {2, -1, 0}, {0, -1, 0},  {64, -1, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(BmpBufferFormat(r.bits), r.format) << r.bits;
    EXPECT_EQ(BmpDefaultPaletteColors(r.bits), r.defaultColors) << r.bits;
  }
}

TEST(BmpHeaders, PaletteFollowsTheInformationHeader) {
  struct Row {
    uint32_t size;
    uint64_t offset;
    uint32_t entryBytes;
  };
  // Sizes no layout has are read as the 40-byte header, palette at 54.
  const Row rows[] = {{12, 26, 3},   {16, 30, 4},   {39, 53, 4}, {40, 54, 4},
                      {108, 122, 4}, {124, 138, 4}, {0, 54, 4},  {14, 54, 4}};
  // A known size puts the palette at 14 + size, so 39 gives 53. Only the 12-byte header has 3-byte
  // entries.
  for (const Row& r : rows) {
    BmpInfoHeader h;
    h.size = r.size;
    EXPECT_EQ(BmpPaletteOffset(h), r.offset) << r.size;
    EXPECT_EQ(BmpPaletteEntryBytes(h), r.entryBytes) << r.size;
  }
}

// Older headers: the core header's 16-bit fields; a cut-down header's first fields,
// with no resolution, compression or colour counts from the palette bytes after it.
TEST(BmpHeaders, ShortHeaders) {
  const uint8_t core[] = {12, 0, 0, 0, 0x7F, 0, 0x40, 0, 1, 0, 8, 0};
  ASSERT_TRUE(BmpIsShortHeader(12));
  BmpInfoHeader h = ParseBmpShortInfoHeader(core, 12);
  EXPECT_EQ(h.size, 12u);
  EXPECT_EQ(h.width, 127);
  EXPECT_EQ(h.height, 64);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bitCount, 8);
  EXPECT_EQ(h.compression, kBmpUncompressed);
  EXPECT_EQ(h.pixelsPerMetreX, 0);

  uint8_t cut[40];
  std::memset(cut, 0x33, sizeof(cut));  // palette bytes where the 40-byte fields would be
  // The height bytes C0 FF FF FF are a signed 32-bit -64. Reading compression at offset 16 would
  // pick up 0x33333333 from the fill.
  const uint8_t first[] = {16, 0, 0, 0, 0x7F, 0, 0, 0, 0xC0, 0xFF, 0xFF, 0xFF, 1, 0, 4, 0};
  std::memcpy(cut, first, sizeof(first));
  ASSERT_TRUE(BmpIsShortHeader(16));
  h = ParseBmpShortInfoHeader(cut, 16);
  EXPECT_EQ(h.width, 127);
  EXPECT_EQ(h.height, -64);
  EXPECT_EQ(h.bitCount, 4);
  EXPECT_EQ(h.compression, kBmpUncompressed);
  EXPECT_EQ(h.pixelsPerMetreX, 0);
  EXPECT_EQ(h.pixelsPerMetreY, 0);
  EXPECT_EQ(h.colorsUsed, 0u);
  for (uint32_t size : {0u, 11u, 13u, 15u, 40u, 64u, 124u}) EXPECT_FALSE(BmpIsShortHeader(size));
}

TEST(BmpHeaders, Resolutions) {
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(2835), 72);
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(3780), 96);
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(0), 0);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(72), 2835);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(96), 3780);
  // 75 / 0.0254 is 2952.76, so the result is rounded, not truncated.
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(75), 2953);
  // The true quotient exceeds 32 bits, so the conversion has to saturate instead of wrapping.
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(INT32_MAX), INT32_MAX);
}

}  // namespace
}  // namespace kelv
