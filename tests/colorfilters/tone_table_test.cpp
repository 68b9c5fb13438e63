// Mapping covered pixels through three tone tables, and the cached table's bookkeeping.
#include "colorfilters/tone_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/colorfilters/pixel_test_support.h"

namespace kelv::test {
namespace {

// Covers the lookup of 16-bit channels through one table per channel, and the cached ToneTable
// that remembers the values it was built for. MapCoveredThroughTables reads colours from a source
// and writes them where the output's alpha is non-zero, while MapCoveredInPlace reads and writes
// one buffer. The first is checked against direct lookups and then serves as the yardstick for the
// second.
TEST(ToneTableMap, MapsEachChannelThroughItsOwnTableOnlyWhereCovered) {
  std::vector<uint16_t> red(65536), green(65536), blue(65536);
  // The counter is wider than the table values, because a 16-bit one would wrap to 0 and never
  // reach 65536.
  for (uint32_t x = 0; x < 65536; ++x) {
    // Three unlike tables make a swapped channel or table show up as a wrong value.
    red[x] = static_cast<uint16_t>(65535 - x);
    green[x] = static_cast<uint16_t>(x / 2);
    blue[x] = static_cast<uint16_t>(x ^ 0x5555);
  }
  const std::vector<Pixel64> source = RandomImage(500, 31);
  std::vector<Pixel64> region = RandomImage(500, 32);
  // At least one uncovered pixel is certain, and it must keep its colour as well as its alpha.
  region[0].alpha = 0;
  GuardedPixels out(region);
  MapCoveredThroughTables(source.data(), out.data(), out.size(), red.data(), green.data(),
                          blue.data());
  for (size_t i = 0; i < region.size(); ++i) {
    Pixel64 expected = region[i];
    if (region[i].alpha != 0) {
      expected.red = red[source[i].red];
      expected.green = green[source[i].green];
      expected.blue = blue[source[i].blue];
    }
    ASSERT_EQ(out[i], expected) << i;
  }
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(ToneTableMap, CoveredInPlaceMatchesTheMapAtFullCoverage) {
  std::vector<uint16_t> red(kToneTableSize), green(kToneTableSize), blue(kToneTableSize);
  for (size_t v = 0; v < kToneTableSize; ++v) {
    red[v] = static_cast<uint16_t>(65535 - v);
    green[v] = static_cast<uint16_t>(v * 7);
    blue[v] = static_cast<uint16_t>(v / 3);
  }
  const std::vector<Pixel64> source = RandomImage(3000, 61);
  // With coverage at 65535 throughout, each pixel gets mapped, and the comparison also requires
  // the in-place result to end with alpha 65535.
  GuardedPixels expected(std::vector<Pixel64>(source.size(), Pixel64{1, 2, 3, 65535}));
  GuardedPixels actual(source);
  MapCoveredThroughTables(source.data(), expected.data(), source.size(), red.data(), green.data(),
                          blue.data());
  MapCoveredInPlace(actual.data(), source.size(), red.data(), green.data(), blue.data());
  for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << i;
  EXPECT_TRUE(actual.GuardsIntact());
}

TEST(ToneTableCache, MatchesOnlyTheValuesItWasBuiltFor) {
  ToneTable table;
  // A new table matches nothing, not even zeros, so it cannot be mistaken for one built with the
  // values 0 and 0.
  EXPECT_FALSE(table.Matches(0, 0));
  ASSERT_TRUE(table.Reallocate(50, 60));
  EXPECT_TRUE(table.Matches(50, 60));
  EXPECT_FALSE(table.Matches(50, 61));
  EXPECT_FALSE(table.Matches(51, 60));
  // Taken while one table is live, so an old table left allocated would raise the later count.
  const size_t before = TrackedBytes();
  ASSERT_TRUE(table.Reallocate(1));
  // The old table is freed before the new one is counted.
  EXPECT_EQ(TrackedBytes(), before);
  EXPECT_TRUE(table.Matches(1));
}

}  // namespace
}  // namespace kelv::test
