// The color filter base: region geometry, tracked scratch buffers and reading settings
// that a host may have stored with other types or out of range.
#include "colorfilters/color_filter.h"

#include <gtest/gtest.h>

#include <limits>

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

// Exposes the protected setting readers.
class ProbeFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;
  using ColorFilter::InitIntegerSetting;
  using ColorFilter::InitRealSetting;
  using ColorFilter::IntegerSetting;
  using ColorFilter::RealSetting;
};

constexpr ColorFilterDescriptor kProbe = {0x2000, 3, 0, 151, {0, 0, 0, 0, 0, 0}, 4, nullptr};

TEST(ColorFilterSettings, ReadAcrossTypesWithFallbacks) {
  PluginClass<ProbeFilter> filter(nullptr, kProbe);
  filter.InitIntegerSetting(0, 42, 0, 100, true);
  filter.InitRealSetting(1, -2.75, -10.0, 10.0, true);
  SetTextSetting(filter.settings()[2], u"hello", 5, 0, true);
  // Record 3 stays empty.
  EXPECT_EQ(filter.IntegerSetting(0, 7), 42);
  EXPECT_EQ(filter.RealSetting(0, 7.0), 42.0);
  EXPECT_EQ(filter.IntegerSetting(1, 7), -2);  // truncated toward zero
  EXPECT_EQ(filter.RealSetting(1, 7.0), -2.75);
  EXPECT_EQ(filter.IntegerSetting(2, 7), 7);
  EXPECT_EQ(filter.RealSetting(3, 7.5), 7.5);
  EXPECT_EQ(filter.IntegerSetting(4, 9), 9);  // past the setting count
  filter.InitRealSetting(1, 1e300, 0, 0, true);
  EXPECT_EQ(filter.IntegerSetting(1, 0), std::numeric_limits<int32_t>::max());
  filter.InitRealSetting(1, std::numeric_limits<double>::quiet_NaN(), 0, 0, true);
  EXPECT_EQ(filter.IntegerSetting(1, 5), 5);
  EXPECT_EQ(filter.settings()[0].continuous, 1);
  EXPECT_EQ(filter.settings()[0].enabled, 1);
}

}  // namespace
}  // namespace kelv::test
