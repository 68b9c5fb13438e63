// The color filter base: region geometry, tracked scratch buffers and reading settings
// that a host may have stored with other types or out of range.
#include "colorfilters/color_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kelv::test {
namespace {

struct GeometryCase {
  int32_t left, top, right, bottom, border;
  bool ok;
  int32_t width, height;
  int64_t outerWidth, outerHeight;
};

TEST(MeasureRegionTest, Cases) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const GeometryCase cases[] = {
      {0, 0, 10, 4, 0, true, 10, 4, 10, 4},
      {-5, -5, 5, 5, 1, true, 10, 10, 12, 12},
      {3, 3, 3, 9, 4, true, 0, 6, 8, 14},   // zero width keeps its border
      {10, 10, 4, 2, 1, true, 0, 0, 2, 2},  // inverted rectangles are empty
      {kMin, 0, kMin + 4, 1, 0, true, 4, 1, 4, 1},
      {kMin, 0, kMin + 4, 1, 1, false, 0, 0, 0, 0},  // the border leaves the coordinate range
      {0, kMax - 1, 1, kMax, 1, false, 0, 0, 0, 0},
      {kMin, 0, -1, 1, 0, true, kMax, 1, kMax, 1},
      {kMin, kMin, kMax, kMax, 0, false, 0, 0, 0, 0},  // wider than a 32-bit width
  };
  for (const GeometryCase& test : cases) {
    FilterRegion region = {};
    region.left = test.left;
    region.top = test.top;
    region.right = test.right;
    region.bottom = test.bottom;
    RegionGeometry g;
    ASSERT_EQ(MeasureRegion(region, test.border, &g), test.ok)
        << test.left << "," << test.top << "," << test.right << "," << test.bottom;
    if (!test.ok) continue;
    EXPECT_EQ(g.width, test.width);
    EXPECT_EQ(g.height, test.height);
    EXPECT_EQ(g.outerWidth, test.outerWidth);
    EXPECT_EQ(g.outerHeight, test.outerHeight);
  }
}

TEST(FullyCoveredTest, OnePixelShortOfFullCoverageAnywhereIsNotFull) {
  // Counts around the blocks the scan takes together; the short pixel first, last and
  // in the middle of each.
  for (size_t count : {1u, 63u, 64u, 65u, 200u}) {
    std::vector<Pixel64> pixels(count, Pixel64{0, 0, 0, 65535});
    EXPECT_TRUE(FullyCovered(pixels.data(), count)) << count;
    for (size_t at : {size_t{0}, count / 2, count - 1}) {
      for (uint16_t alpha : {0, 65534, 32767}) {
        pixels[at].alpha = alpha;
        EXPECT_FALSE(FullyCovered(pixels.data(), count)) << count << " at " << at;
        pixels[at].alpha = 65535;
      }
    }
  }
  EXPECT_TRUE(FullyCovered(nullptr, 0));
}

TEST(AllocateTrackedTest, CountsBytesAndRefusesOverflow) {
  const size_t before = TrackedBytes();
  {
    TrackedArray<Pixel64> pixels = AllocateTracked<Pixel64>(100);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(TrackedBytes(), before + 800);
    TrackedArray<uint32_t> zeroed = AllocateTracked<uint32_t>(50, true);
    ASSERT_TRUE(zeroed);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(zeroed[i], 0u);
  }
  EXPECT_EQ(TrackedBytes(), before);
  EXPECT_FALSE(AllocateTracked<Pixel64>(std::numeric_limits<size_t>::max() / 4));
  EXPECT_EQ(TrackedBytes(), before);
}

// Declares the rows it is given and exposes the protected readers.
class ProbeFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;
  using ColorFilter::DeclareSettings;
  using ColorFilter::Integer;
  using ColorFilter::IntegerUnclamped;
  using ColorFilter::Real;
  using ColorFilter::RealUnclamped;
};

constexpr ColorFilterDescriptor kProbe = {0x2000, 3, 0, 151, {0, 0, 0, 0, 0, 0}, 4, nullptr};

constexpr SettingRow kProbeRows[] = {
    {.index = 0,
     .type = kSettingInteger,
     .value = 42,
     .minimum = 0,
     .maximum = 100,
     .continuous = 1,
     .control = {}},
    {.index = 1,
     .type = kSettingReal,
     .value = -2.75,
     .minimum = -10,
     .maximum = 10,
     .continuous = 1,
     .control = {}},
    {.index = 2, .type = kSettingInteger, .value = 7, .minimum = 0, .maximum = 100, .control = {}},
    {.index = 3, .type = kSettingReal, .value = 7.5, .minimum = 0, .maximum = 100, .control = {}},
};

// A row of record `index` read with another initial value, range or flags.
SettingRow Reading(uint32_t index, double value, uint32_t flags = 0, double low = 0,
                   double high = 0) {
  SettingRow row = kProbeRows[index < 4 ? index : 0];
  row.index = index;
  row.value = value;
  row.flags = flags;
  row.low = low;
  row.high = high;
  return row;
}

TEST(ColorFilterSettings, ReadAcrossTypesWithFallbacks) {
  PluginClass<ProbeFilter> filter(nullptr, kProbe);
  filter.DeclareSettings(kProbeRows);
  SetTextSetting(filter.settings()[2], u"hello", 5, 0, true);
  FreeSetting(filter.settings()[3]);  // record 3 is empty
  EXPECT_EQ(filter.Integer(kProbeRows[0]), 42);
  EXPECT_EQ(filter.Real(Reading(0, 7.0)), 42.0);
  EXPECT_EQ(filter.IntegerUnclamped(Reading(1, 7)), -2);  // truncated toward zero
  EXPECT_EQ(filter.Real(kProbeRows[1]), -2.75);
  EXPECT_EQ(filter.Integer(Reading(2, 7)), 7);  // a text record
  EXPECT_EQ(filter.Real(Reading(3, 7.5)), 7.5);
  EXPECT_EQ(filter.Integer(Reading(4, 9)), 9);  // past the setting count
  SetRealSetting(filter.settings()[1], 1e300, 0, 0, 1, true);
  EXPECT_EQ(filter.IntegerUnclamped(Reading(1, 0)), std::numeric_limits<int32_t>::max());
  SetRealSetting(filter.settings()[1], std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, true);
  EXPECT_EQ(filter.IntegerUnclamped(Reading(1, 5)), 5);
  EXPECT_EQ(filter.settings()[0].continuous, 1);
  EXPECT_EQ(filter.settings()[0].enabled, 1);
}

TEST(ColorFilterSettings, RowsHoldValuesToTheirRangeAndChooseTheirFallback) {
  PluginClass<ProbeFilter> filter(nullptr, kProbe);
  filter.DeclareSettings(kProbeRows);
  SettingValue* settings = filter.settings();
  SetIntegerSetting(settings[0], 250, 0, 100, 1, true);
  EXPECT_EQ(filter.Integer(kProbeRows[0]), 100);              // the record's range
  EXPECT_EQ(filter.Integer(Reading(0, 42, 0, 0, 300)), 250);  // the row's own range
  EXPECT_EQ(filter.Integer(Reading(0, 42, 0, 0, 200)), 200);
  EXPECT_EQ(filter.IntegerUnclamped(kProbeRows[0]), 250);
  SetRealSetting(settings[1], -12.5, -10, 10, 1, true);
  EXPECT_EQ(filter.Real(kProbeRows[1]), -10.0);
  EXPECT_EQ(filter.RealUnclamped(kProbeRows[1]), -12.5);

  // A record of another type: the initial value, or 0 with kRowFallbackZero.
  SetTextSetting(settings[2], u"x", 1, 0, true);
  EXPECT_EQ(filter.Integer(Reading(2, 65)), 65);
  EXPECT_EQ(filter.Integer(Reading(2, 65, kRowFallbackZero)), 0);
  EXPECT_EQ(filter.Real(Reading(2, 0.5, kRowFallbackZero)), 0.0);

  // NaN reads as the fallback unless the row lets it through, clamped or not.
  SetRealSetting(settings[3], std::numeric_limits<double>::quiet_NaN(), 0, 100, 1, true);
  EXPECT_EQ(filter.Real(kProbeRows[3]), 7.5);
  EXPECT_EQ(filter.RealUnclamped(Reading(3, 7.5, kRowFallbackZero)), 0.0);
  EXPECT_TRUE(std::isnan(filter.Real(Reading(3, 7.5, kRowPassesNaN))));
  EXPECT_TRUE(std::isnan(filter.RealUnclamped(Reading(3, 7.5, kRowPassesNaN))));
  EXPECT_EQ(filter.Integer(Reading(3, 7, kRowPassesNaN)), 7);  // an integer never is NaN
}

}  // namespace
}  // namespace kelv::test
