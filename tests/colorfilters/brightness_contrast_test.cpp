// Brightness/contrast table: the clamped line through the pivot, against the table
// built straight from the two loops of its definition.
#include "colorfilters/brightness_contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::test {
namespace {

// The table one entry at a time: left of the pivot d the line falls by b per step,
// right of it it rises by b, clamped to 0..65535.
uint16_t ReferenceEntry(int32_t brightness, int32_t contrast, int32_t x) {
  double b = contrast > 50 ? 1.0 / ((100 - contrast) * 0.02 + 0.000001) : contrast * 0.02;
  int32_t c = brightness * 65535 / 100;
  int32_t d = 65535 - c;
  if (x <= d) return static_cast<uint16_t>(std::trunc(std::max(c - b * (d - x), 0.0)));
  return static_cast<uint16_t>(std::trunc(std::min(c + b * (x - d), 65535.0)));
}

std::vector<uint16_t> Build(int32_t brightness, int32_t contrast) {
  // One spare entry on each side, filled with a sentinel.
  std::vector<uint16_t> table(65538, 0xBDBD);
  BuildBrightnessContrastTable(brightness, contrast, table.data() + 1);
  EXPECT_EQ(table.front(), 0xBDBD);
  EXPECT_EQ(table.back(), 0xBDBD);
  return std::vector<uint16_t>(table.begin() + 1, table.end() - 1);
}

TEST(BrightnessContrastTable, NeutralSettingsLoseOneStep) {
  // Brightness 50, contrast 50: c = 32767, d = 32768, slope 1.
  std::vector<uint16_t> t = Build(50, 50);
  EXPECT_EQ(t[0], 0);
  for (int32_t x = 1; x <= 65535; ++x) ASSERT_EQ(t[x], x - 1) << x;
}

TEST(BrightnessContrastTable, ZeroContrastIsFlatAtBrightness) {
  for (int32_t brightness : {0, 1, 33, 50, 99, 100}) {
    std::vector<uint16_t> t = Build(brightness, 0);
    const auto c = static_cast<uint16_t>(brightness * 65535 / 100);
    for (int32_t x = 0; x <= 65535; ++x) ASSERT_EQ(t[x], c) << brightness << " at " << x;
  }
}

struct EntryCase {
  int32_t brightness;
  int32_t contrast;
  int32_t x;
  uint16_t expected;
};

TEST(BrightnessContrastTable, EntriesWorkedByHand) {
  const EntryCase cases[] = {
      // Contrast 100: slope 1,000,000, a step at the pivot d = 32768.
      {50, 100, 32768, 32767},
      {50, 100, 32767, 0},
      {50, 100, 32769, 65535},
      // Contrast 25: slope 0.5 around (32768, 32767).
      {50, 25, 0, 16383},
      {50, 25, 65535, 49150},
      // Brightness 0: pivot at (65535, 0); everything left of it falls to 0 or below.
      {0, 50, 65535, 0},
      {0, 50, 65534, 0},
      // Brightness 100: pivot at (0, 65535).
      {100, 50, 0, 65535},
      {100, 50, 1, 65535},
      // Contrast 75: slope 1 / (0.5 + 0.000001) = 1.999996.
      {50, 75, 32769, 32768},
      {50, 75, 32770, 32770},
  };
  for (const EntryCase& test : cases) {
    std::vector<uint16_t> t = Build(test.brightness, test.contrast);
    EXPECT_EQ(t[test.x], test.expected)
        << "brightness " << test.brightness << " contrast " << test.contrast << " x " << test.x;
  }
}

TEST(BrightnessContrastTable, MatchesReferenceForEverySettingPair) {
  for (int32_t brightness = 0; brightness <= 100; brightness += 7) {
    for (int32_t contrast = 0; contrast <= 100; contrast += 3) {
      std::vector<uint16_t> t = Build(brightness, contrast);
      for (int32_t x = 0; x <= 65535; x += 97) {
        ASSERT_EQ(t[x], ReferenceEntry(brightness, contrast, x))
            << brightness << "/" << contrast << " at " << x;
      }
      ASSERT_EQ(t[65535], ReferenceEntry(brightness, contrast, 65535));
    }
  }
}

}  // namespace
}  // namespace kelv::test
