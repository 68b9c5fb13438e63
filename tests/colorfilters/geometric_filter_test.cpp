// The transforms of move, size and rotate, built about the centre of the bounds, and
// the fill colour of each fill mode.
#include <gtest/gtest.h>

#include <cmath>

#include "colorfilters/geometric_filter.h"
#include "colorfilters/move.h"
#include "colorfilters/rotate.h"
#include "colorfilters/size.h"
#include "support/fake_canvas.h"

namespace kelv::test {
namespace {

FilterRegion RegionWithBounds(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              double scale = 1.0) {
  return FilterRegion{left, top, right, bottom, 1, nullptr, left, top, right, bottom, scale, 0};
}

void ExpectMaps(const AffineTransform& t, double x, double y, double ex, double ey) {
  double ox = 0, oy = 0;
  t.Map(x, y, &ox, &oy);
  EXPECT_NEAR(ox, ex, 1e-9) << "(" << x << ", " << y << ")";
  EXPECT_NEAR(oy, ey, 1e-9) << "(" << x << ", " << y << ")";
}

TEST(MoveTransform, OffsetsAreScaledAndPositiveVerticalMovesUp) {
  const FilterRegion r = RegionWithBounds(10, 20, 30, 60, 2.0);
  const AffineTransform t = MoveFilter::Transform(r, 3, 4);
  ExpectMaps(t, 0, 0, 6, -8);
  ExpectMaps(t, 20, 40, 26, 32);
  EXPECT_EQ(t.m[2][0], 0.0);
  EXPECT_EQ(t.m[2][2], 1.0);
}

TEST(SizeTransform, TheCentreOfTheBoundsStaysFixed) {
  const FilterRegion r = RegionWithBounds(10, 20, 30, 60);  // centre (20, 40)
  const AffineTransform t = SizeFilter::Transform(r, 200, 50);
  ExpectMaps(t, 20, 40, 20, 40);
  ExpectMaps(t, 25, 50, 30, 45);  // distances doubled across, halved down
  ExpectMaps(t, 10, 20, 0, 30);
  // Half-pixel centres of odd bounds.
  ExpectMaps(SizeFilter::Transform(RegionWithBounds(0, 0, 5, 3), 300, 300), 2.5, 1.5, 2.5, 1.5);
}

TEST(RotateTransform, TurnsAboutTheCentreThenZooms) {
  const FilterRegion r = RegionWithBounds(0, 0, 20, 20);  // centre (10, 10)
  const double theta = 90 * 0.017453294444444444;
  const AffineTransform t = RotateFilter::Transform(r, 90, 100);
  ExpectMaps(t, 10, 10, 10, 10);
  ExpectMaps(t, 11, 10, 10 + std::cos(theta), 10 + std::sin(theta));
  // Zoom 250%: rotate first, then scale the distance from the centre.
  const AffineTransform z = RotateFilter::Transform(r, 30, 250);
  const double a = 30 * 0.017453294444444444;
  ExpectMaps(z, 14, 10, 10 + 2.5 * 4 * std::cos(a), 10 + 2.5 * 4 * std::sin(a));
  // The factor is the documented one, not pi / 180.
  EXPECT_NE(RotateFilter::kRadiansPerDegree, M_PI / 180);
}

TEST(RotateTransform, ZeroZoomHasNoInverse) {
  AffineTransform inverse;
  EXPECT_FALSE(RotateFilter::Transform(RegionWithBounds(0, 0, 8, 8), 45, 0).Invert(&inverse));
  EXPECT_FALSE(SizeFilter::Transform(RegionWithBounds(0, 0, 8, 8), 0, 100).Invert(&inverse));
}

TEST(FillColour, ByMode) {
  FakeCanvas host(1, 1, kCanvasInfoQuery);
  host.replace = Pixel64{11, 22, 33, 44};
  // Settings: red 1000 -> c2, green 2000 -> c1, blue 3000 -> c0.
  EXPECT_EQ(FillColour(&host, kFillColor, 1000, 2000, 3000, 4000),
            (Pixel64{3000, 2000, 1000, 4000}));
  EXPECT_EQ(FillColour(&host, kFillColor, -5, 70000, 0, 65535), (Pixel64{0, 65535, 0, 65535}));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(FillColour(&host, kFillReplaceColor, 1, 2, 3, 4), host.replace);
  EXPECT_EQ(host.calls, std::vector<std::string>{"GetReplaceColor"});
  for (int32_t mode : {0, 1, 4, 5, 6, -1}) {
    EXPECT_EQ(FillColour(&host, mode, 1, 2, 3, 4), (Pixel64{})) << mode;
  }
}

}  // namespace
}  // namespace kelv::test
