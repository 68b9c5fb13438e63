// The blend of flip and mirror: each covered pixel mixed with its counterpart by the
// coverage, floor-rounded; uncovered pixels untouched.
#include "colorfilters/flip.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_canvas.h"

namespace kelv::test {
namespace {

TEST(BlendByCoverage, MixesAllFourChannelsByTheSavedCoverage) {
  struct Case {
    Pixel64 pixel;
    Pixel64 counterpart;
    uint16_t coverage;
    Pixel64 expected;
  } cases[] = {
      // Full coverage: the counterpart exactly.
      {{1, 2, 3, 4}, {60000, 50000, 40000, 30000}, 65535, {60000, 50000, 40000, 30000}},
      // No coverage: untouched, even the alpha.
      {{1, 2, 3, 4}, {60000, 50000, 40000, 30000}, 0, {1, 2, 3, 4}},
      // Half: (0 * 32767 + 65535 * 32768) / 65535 = 32768 and the floor of the rest.
      {{0, 65535, 1000, 65535}, {65535, 0, 1001, 0}, 32768, {32768, 32767, 1000, 32767}},
      // Coverage 1: almost nothing of the counterpart, rounded down.
      {{65535, 65535, 65535, 65535}, {0, 0, 0, 0}, 1, {65534, 65534, 65534, 65534}},
  };
  for (const Case& c : cases) {
    Pixel64 pixel = c.pixel;
    const uint16_t coverage = c.coverage;
    BlendByCoverage(&pixel, &c.counterpart, &coverage, 1, 1);
    EXPECT_EQ(pixel, c.expected) << "coverage " << c.coverage;
  }
}

TEST(BlendByCoverage, WalksColumnsWithAStride) {
  // A 3 x 2 buffer; the column at x = 1 is blended with two counterpart pixels.
  std::vector<Pixel64> pixels(6, Pixel64{7, 7, 7, 7});
  const std::vector<uint16_t> coverage = {65535, 65535, 65535, 65535, 0, 65535};
  const Pixel64 column[2] = {{100, 100, 100, 100}, {200, 200, 200, 200}};
  BlendByCoverage(pixels.data() + 1, column, coverage.data() + 1, 2, 3);
  EXPECT_EQ(pixels[1], column[0]);
  EXPECT_EQ(pixels[4], (Pixel64{7, 7, 7, 7}));  // coverage 0 at (1, 1)
  for (size_t i : {0, 2, 3, 5}) EXPECT_EQ(pixels[i], (Pixel64{7, 7, 7, 7})) << i;
}

TEST(BlendByCoverage, WithoutATableEveryPixelIsFullyCovered) {
  std::vector<Pixel64> pixels(6, Pixel64{7, 7, 7, 7});
  const Pixel64 column[2] = {{100, 100, 100, 100}, {200, 200, 200, 200}};
  BlendByCoverage(pixels.data() + 1, column, nullptr, 2, 3);
  EXPECT_EQ(pixels[1], column[0]);
  EXPECT_EQ(pixels[4], column[1]);
  for (size_t i : {0, 2, 3, 5}) EXPECT_EQ(pixels[i], (Pixel64{7, 7, 7, 7})) << i;
}

TEST(SaveCoverage, CopiesTheAlphaOfEveryPixel) {
  TestRegion region(0, 0, 3, 1);
  region.pixels()[0].alpha = 0;
  region.pixels()[1].alpha = 12345;
  const SavedCoverage saved = SaveCoverage(region.region, region.count());
  ASSERT_TRUE(saved);
  EXPECT_FALSE(saved.full);
  EXPECT_EQ(saved.from(0)[0], 0);
  EXPECT_EQ(saved.from(0)[1], 12345);
  EXPECT_EQ(saved.from(1)[1], 65535);
}

TEST(SaveCoverage, FullCoverageEverywhereNeedsNoTable) {
  // One pixel short of full coverage, even the last, is a table.
  for (uint16_t last : {65535, 65534}) {
    TestRegion region(0, 0, 5, 2);
    region.pixels()[9].alpha = last;
    const SavedCoverage saved = SaveCoverage(region.region, region.count());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.full, last == 65535);
    EXPECT_EQ(saved.from(3) == nullptr, last == 65535);
    if (!saved.full) {
      EXPECT_EQ(saved.from(0)[9], 65534);
    }
  }
}

}  // namespace
}  // namespace kelv::test
