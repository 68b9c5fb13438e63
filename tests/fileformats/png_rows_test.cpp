// Row rewrites of the PNG import: widening with alpha from the tRNS key, 2-bit indices
// to nibbles, and the palette's gamma correction.
#include <gtest/gtest.h>

#include <vector>

#include "fileformats/png/png_rows.h"

namespace kelv {
namespace {

TEST(PngRows, SpreadRow8SetsAlphaFromTheKey) {
  std::vector<uint8_t> row = {1, 2, 3, 9, 9, 9, 1, 2, 4, 0xBD, 0xBD, 0xBD, 0xEE};
  SpreadRow8(row.data(), 3, ColorKey{true, 1, 2, 3});
  EXPECT_EQ(row, (std::vector<uint8_t>{1, 2, 3, 0, 9, 9, 9, 255, 1, 2, 4, 255, 0xEE}));
  std::vector<uint8_t> plain = {1, 2, 3, 0, 0, 0, 0};
  SpreadRow8(plain.data(), 1, ColorKey{false, 1, 2, 3});
  EXPECT_EQ(plain, (std::vector<uint8_t>{1, 2, 3, 255, 0, 0, 0}));
}

TEST(PngRows, SpreadRow16KeepsLittleEndianSamples) {
  // Two pixels: the key (0x0102, 0x0304, 0x0506) and another.
  std::vector<uint8_t> row = {2, 1, 4, 3, 6, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0xEE};
  SpreadRow16(row.data(), 2, ColorKey{true, 0x0102, 0x0304, 0x0506});
  EXPECT_EQ(row, (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 0, 0, 0, 0, 0, 0, 0, 1, 255, 255, 0xEE}));
  std::vector<uint8_t> plain = {2, 1, 4, 3, 6, 5, 0, 0};
  SpreadRow16(plain.data(), 1, ColorKey{false, 0x0102, 0x0304, 0x0506});
  EXPECT_EQ(plain, (std::vector<uint8_t>{2, 1, 4, 3, 6, 5, 255, 255}));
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
  // A file gamma of 1/2.2 leaves colours as they are; 1.0 brightens mid-tones.
  EXPECT_NEAR(CorrectPaletteByte(128, 1.0 / 2.2), 128, 1);
  EXPECT_EQ(CorrectPaletteByte(128, 1.0), 186);
  EXPECT_EQ(CorrectPaletteByte(0, 1.0), 0);
  EXPECT_EQ(CorrectPaletteByte(255, 0.25), 255);
}

}  // namespace
}  // namespace kelv
