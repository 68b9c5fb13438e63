// Nonzero anti-aliased fill against exact areas: each pixel's coverage must be the area
// of the shape's region inside the pixel square, computed here independently by clipping
// the region's outline to the square and measuring it.
#include "host/path_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace kelv::host::toolhost {
namespace {

struct Point {
  double x, y;
};
using Polygon = std::vector<Point>;

int32_t Fixed(double pixels) {
  return static_cast<int32_t>(std::lround(pixels * 16384.0));
}

// The polygon's edges as path segments (the last one closes it).
std::vector<PathSegment> Segments(const Polygon& polygon) {
  std::vector<PathSegment> out;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    out.push_back(PathSegment{{Fixed(a.x), Fixed(a.y)}, {Fixed(b.x), Fixed(b.y)}});
  }
  return out;
}

double Area(const Polygon& polygon) {
  double twice = 0.0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2.0;
}

// Sutherland-Hodgman against one half plane; the subject may be concave (the clip is a
// square), which keeps its area exact.
Polygon ClipHalf(const Polygon& in, int axis, double bound, bool keepBelow) {
  Polygon out;
  auto inside = [&](const Point& p) {
    const double v = axis == 0 ? p.x : p.y;
    return keepBelow ? v <= bound : v >= bound;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    const Point& a = in[i];
    const Point& b = in[(i + 1) % in.size()];
    const bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) {
      const double va = axis == 0 ? a.x : a.y, vb = axis == 0 ? b.x : b.y;
      const double t = (bound - va) / (vb - va);
      out.push_back(Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return out;
}

double AreaInPixel(const Polygon& region, int32_t x, int32_t y) {
  Polygon p = ClipHalf(region, 0, x, false);
  p = ClipHalf(p, 0, x + 1.0, true);
  p = ClipHalf(p, 1, y, false);
  p = ClipHalf(p, 1, y + 1.0, true);
  return p.size() < 3 ? 0.0 : Area(p);
}

// Coverage by pixel from FillNonzero.
std::map<std::pair<int32_t, int32_t>, double> Fill(const std::vector<PathSegment>& segments,
                                                   const RECT& clip) {
  std::map<std::pair<int32_t, int32_t>, double> out;
  FillNonzero(segments, clip, [&](const CoverageBand& band) {
    const int32_t width = band.rect.right - band.rect.left;
    for (int32_t y = band.rect.top; y < band.rect.bottom; ++y) {
      for (int32_t x = band.rect.left; x < band.rect.right; ++x) {
        const float c = band.coverage[(y - band.rect.top) * width + (x - band.rect.left)];
        if (c != 0.0f) out[{x, y}] = c;
      }
    }
  });
  return out;
}

// Every pixel of the clip covered as the regions say, within float accumulation: the
// area of the first region in the pixel plus that of each further one (regions wound
// once more), at most 1.
void ExpectCoverage(const std::vector<PathSegment>& segments, const std::vector<Polygon>& regions,
                    const RECT& clip) {
  const auto coverage = Fill(segments, clip);
  double total = 0.0, expectedTotal = 0.0;
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    for (int32_t x = clip.left; x < clip.right; ++x) {
      double expected = 0.0;
      for (const Polygon& region : regions) expected += AreaInPixel(region, x, y);
      expected = std::min(expected, 1.0);
      const auto it = coverage.find({x, y});
      const double got = it == coverage.end() ? 0.0 : it->second;
      ASSERT_NEAR(got, expected, 2e-4) << "pixel " << x << "," << y;
      total += got;
      expectedTotal += expected;
    }
  }
  EXPECT_NEAR(total, expectedTotal, 1e-2);
}

Polygon Rectangle(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

Polygon Reversed(Polygon p) {
  return Polygon(p.rbegin(), p.rend());
}

TEST(PathFillTest, SimpleShapesCoverTheirExactAreas) {
  const RECT clip{0, 0, 24, 20};
  struct Case {
    const char* name;
    Polygon shape;
  };
  const Case cases[] = {
      {"whole pixels", Rectangle(2, 3, 9, 7)},
      {"fractional edges", Rectangle(2.25, 3.5, 9.75, 7.125)},
      {"thinner than a pixel", Rectangle(4.2, 1.1, 4.7, 15.9)},
      {"triangle", {{1.3, 2.2}, {20.6, 5.1}, {7.9, 18.4}}},
      {"the other way round", Reversed({{1.3, 2.2}, {20.6, 5.1}, {7.9, 18.4}})},
      {"steep sliver", {{10.1, 0.5}, {10.9, 19.5}, {10.3, 19.5}}},
      {"concave", {{2, 2}, {20, 2}, {11, 9.5}, {20, 17}, {2, 17}, {6.5, 9.5}}},
      {"past every edge", {{-6.5, -3.2}, {30.1, 4.4}, {12.2, 27.9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectCoverage(Segments(c.shape), {c.shape}, clip);
  }
}

TEST(PathFillTest, TheNonzeroRuleFillsOverlapsOnceAndHolesByOrientation) {
  const RECT clip{0, 0, 20, 20};
  // Two squares overlapping, both the same way round: the overlap counts once.
  std::vector<PathSegment> overlap = Segments(Rectangle(2, 2, 12, 12));
  for (const PathSegment& s : Segments(Rectangle(6.5, 6.5, 16.5, 16.5))) overlap.push_back(s);
  const Polygon unionOutline = {{2, 2},       {12, 2},     {12, 6.5}, {16.5, 6.5},
                                {16.5, 16.5}, {6.5, 16.5}, {6.5, 12}, {2, 12}};
  ExpectCoverage(overlap, {unionOutline}, clip);

  // A hole the same way round is filled (winding 2); the other way round it is a hole.
  std::vector<PathSegment> filled = Segments(Rectangle(2, 2, 18, 18));
  for (const PathSegment& s : Segments(Rectangle(6, 6, 14, 14))) filled.push_back(s);
  ExpectCoverage(filled, {Rectangle(2, 2, 18, 18)}, clip);
  std::vector<PathSegment> holed = Segments(Rectangle(2, 2, 18, 18));
  for (const PathSegment& s : Segments(Reversed(Rectangle(6.25, 6.25, 14.25, 14.25)))) {
    holed.push_back(s);
  }
  const auto coverage = Fill(holed, clip);
  EXPECT_EQ(coverage.count({10, 10}), 0u);
  EXPECT_NEAR(coverage.at({6, 10}), 0.25, 1e-4);
  EXPECT_NEAR(coverage.at({3, 3}), 1.0, 1e-4);
}

TEST(PathFillTest, AStarIsFilledWholeUnderNonzero) {
  // A five-pointed star drawn as one self-crossing line: its centre winds twice and is
  // filled, so the covered region is the outline through the points and the crossings.
  // In the five pixels around the crossings, where the outline's notch and the twice
  // wound centre share a pixel, the shares are summed by winding (at most 1).
  const double cx = 20, cy = 20, outer = 17.3;
  const double inner = outer * std::cos(72 * M_PI / 180) / std::cos(36 * M_PI / 180);
  Polygon star, outline, centre;
  for (int i = 0; i < 5; ++i) {
    const double a = (90 + 144 * i) * M_PI / 180;
    star.push_back({cx + outer * std::cos(a), cy + outer * std::sin(a)});
  }
  for (int i = 0; i < 10; ++i) {
    const double a = (90 + 36 * i) * M_PI / 180;
    const double r = i % 2 ? inner : outer;
    outline.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    if (i % 2) centre.push_back(outline.back());
  }
  ExpectCoverage(Segments(star), {outline, centre}, RECT{0, 0, 40, 40});
}

TEST(PathFillTest, ThousandsOfSegmentsMakeACircle) {
  constexpr int kSides = 6000;
  Polygon circle;
  for (int i = 0; i < kSides; ++i) {
    const double a = 2 * M_PI * i / kSides;
    circle.push_back({150 + 140 * std::cos(a), 150 + 140 * std::sin(a)});
  }
  double total = 0.0;
  FillNonzero(Segments(circle), RECT{0, 0, 300, 300}, [&](const CoverageBand& band) {
    const size_t count =
        static_cast<size_t>(band.rect.right - band.rect.left) * (band.rect.bottom - band.rect.top);
    for (size_t i = 0; i < count; ++i) total += band.coverage[i];
  });
  EXPECT_NEAR(total, Area(circle), 1.0);
  EXPECT_NEAR(total, M_PI * 140 * 140, 2.0);
}

TEST(PathFillTest, NothingToFill) {
  int calls = 0;
  auto count = [&](const CoverageBand&) { ++calls; };
  EXPECT_FALSE(FillNonzero({}, RECT{0, 0, 10, 10}, count));
  // A zero-length segment and a flat contour enclose nothing.
  const PathSegment dot{{Fixed(3.5), Fixed(3.5)}, {Fixed(3.5), Fixed(3.5)}};
  EXPECT_FALSE(FillNonzero({dot}, RECT{0, 0, 10, 10}, count));
  EXPECT_FALSE(FillNonzero(ClosedContours({PathSegment{{0, 0}, {Fixed(9), Fixed(9)}}}),
                           RECT{0, 0, 10, 10}, count));
  // Entirely outside the clip.
  EXPECT_FALSE(FillNonzero(Segments(Rectangle(20, 20, 30, 30)), RECT{0, 0, 10, 10}, count));
  EXPECT_EQ(calls, 0);
}

TEST(PathFillTest, ContoursAreClosedWhereTheyBreak) {
  auto at = [](int32_t x, int32_t y) { return std::pair{x, y}; };
  const std::vector<PathSegment> open = {
      {{0, 0}, {10, 0}},    {{10, 0}, {10, 10}},                         // first contour, open
      {{20, 20}, {30, 20}}, {{30, 20}, {30, 30}}, {{30, 30}, {20, 20}},  // closed
      {{40, 40}, {50, 50}}};                                             // a lone segment
  const std::vector<PathSegment> closed = ClosedContours(open);
  ASSERT_EQ(closed.size(), 8u);
  EXPECT_EQ(at(closed[2].p0[0], closed[2].p0[1]), at(10, 10));
  EXPECT_EQ(at(closed[2].p1[0], closed[2].p1[1]), at(0, 0));
  EXPECT_EQ(at(closed[6].p0[0], closed[6].p0[1]), at(40, 40));
  EXPECT_EQ(at(closed[7].p0[0], closed[7].p0[1]), at(50, 50));
  EXPECT_EQ(at(closed[7].p1[0], closed[7].p1[1]), at(40, 40));
}

}  // namespace
}  // namespace kelv::host::toolhost
