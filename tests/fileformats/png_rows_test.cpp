// Row rewrites of the PNG import: widening 16-bit rows with opaque alpha, 2-bit indices
// to nibbles, and the palette's gamma correction.
#include <gtest/gtest.h>

#include <vector>

#include "fileformats/png/png_rows.h"

namespace kelv {
namespace {

TEST(PngRows, SpreadRow16KeepsLittleEndianSamples) {
  // Two pixels, (0x0102, 0x0304, 0x0506) and (0, 0x0100, 0), then a sentinel.
  std::vector<uint8_t> row = {2, 1, 4, 3, 6, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0xEE};
  SpreadRow16(row.data(), 2);
  EXPECT_EQ(row,
            (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 255, 255, 0, 0, 0, 1, 0, 0, 255, 255, 0xEE}));
}

TEST(PngRows, WidensTwoBitIndicesOfOddWidth) {
  // Indices 0 1 2 3 | 3 2 1 0 | 2 (9 pixels) in three bytes, then room for five.
  std::vector<uint8_t> row = {0x1B, 0xE4, 0x80, 0, 0, 0xEE};
  WidenIndices2To4(row.data(), 9);
  EXPECT_EQ(row, (std::vector<uint8_t>{0x01, 0x23, 0x32, 0x10, 0x20, 0xEE}));
}

TEST(PngRows, WidensOnePixel) {
  std::vector<uint8_t> row = {0xC0, 0xEE};
  WidenIndices2To4(row.data(), 1);
  EXPECT_EQ(row, (std::vector<uint8_t>{0x30, 0xEE}));
}

TEST(PngRows, GammaFollowsTheLibrarysThreshold) {
  EXPECT_FALSE(GammaIsSignificant(0.45455));
  EXPECT_FALSE(GammaIsSignificant(1.0 / 2.2));
  EXPECT_TRUE(GammaIsSignificant(1.0));
  EXPECT_TRUE(GammaIsSignificant(0.25));
  // A file gamma of 1/2.2 leaves colours as they are; 1.0 brightens mid-tones, with
  // the exponent 0.45455 and rounding to the nearest (186.41 and 20.54).
  EXPECT_NEAR(CorrectPaletteByte(128, 1.0 / 2.2), 128, 1);
  EXPECT_EQ(CorrectPaletteByte(128, 1.0), 186);
  EXPECT_EQ(CorrectPaletteByte(1, 1.0), 21);
  EXPECT_EQ(CorrectPaletteByte(0, 1.0), 0);
  EXPECT_EQ(CorrectPaletteByte(255, 0.25), 255);
}

}  // namespace
}  // namespace kelv
