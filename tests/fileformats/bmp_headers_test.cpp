// BMP headers: byte images, the format mapping, palette placement and resolutions.
#include <gtest/gtest.h>

#include "fileformats/bmp/bmp_headers.h"

namespace kelv {
namespace {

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
  EXPECT_EQ(bytes[8], 0xF7);  // -9, little-endian
  BmpInfoHeader back = ParseBmpInfoHeader(bytes);
  EXPECT_EQ(back.width, 17);
  EXPECT_EQ(back.height, -9);
  EXPECT_EQ(back.planes, 1);
  EXPECT_EQ(back.bitCount, 4);
  EXPECT_EQ(back.compression, kBmpRle4);
  EXPECT_EQ(back.imageSize, 1234u);
  EXPECT_EQ(back.pixelsPerMetreY, 3780);
  EXPECT_EQ(back.colorsUsed, 12u);
}

TEST(BmpHeaders, FileHeaderStartsWithTheSignature) {
  BmpFileHeader h;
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
  const Row rows[] = {{1, 0, 2},  {4, 1, 16}, {8, 2, 256}, {16, 6, 0}, {24, 7, 0},
                      {32, 8, 0}, {2, -1, 0}, {0, -1, 0},  {64, -1, 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(BmpBufferFormat(r.bits), r.format) << r.bits;
    EXPECT_EQ(BmpDefaultPaletteColors(r.bits), r.defaultColors) << r.bits;
  }
}

TEST(BmpHeaders, PaletteFollowsTheInformationHeader) {
  BmpInfoHeader h;
  for (uint32_t size : {12u, 40u}) {
    h.size = size;
    EXPECT_EQ(BmpPaletteOffset(h), 54u);
  }
  h.size = 108;
  EXPECT_EQ(BmpPaletteOffset(h), 122u);
  h.size = 124;
  EXPECT_EQ(BmpPaletteOffset(h), 138u);
}

TEST(BmpHeaders, Resolutions) {
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(2835), 72);
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(3780), 96);
  EXPECT_EQ(BmpDpiFromPixelsPerMetre(0), 0);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(72), 2835);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(96), 3780);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(75), 2953);
  EXPECT_EQ(BmpPixelsPerMetreFromDpi(INT32_MAX), INT32_MAX);
}

}  // namespace
}  // namespace kelv
