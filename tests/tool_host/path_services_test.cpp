// The canvas services' paths: Bezier flattening against an independent evaluation of
// the curve, translation, segment delivery, and texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/canvas.h"

namespace kelv::host::toolhost {
namespace {

// Drives CanvasServices directly, without a canvas, brush or tool. A test takes a handle from
// CreatePath, adds lines or curves to it, and reads the result back as stored segments, as a count
// or one by one through GetSegment. Coordinates go in as whole 1/16384ths of a pixel and are
// divided back to doubles where they are compared with the geometry helpers here. The last test
// needs no path and checks the texts, including how they are cut to a short buffer.
struct Point {
  double x, y;
};

// The curve's point at t by de Casteljau's construction (not the Bernstein sum).
Point Casteljau(const Point c[4], double t) {
  // Works on a copy and overwrites it in place. That is sound because i rises, so p[i + 1] still
  // holds the value of the level before. For x values 0, 0, 40, 40 at t = 0.5 the levels give 0,
  // 20, 40, then 10, 30, then 20.
  Point p[4] = {c[0], c[1], c[2], c[3]};
  for (int level = 3; level > 0; --level) {
    for (int i = 0; i < level; ++i) {
      p[i] = Point{p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
    }
  }
  return p[0];
}

double DistanceToSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  // This is the squared length, which is what the projection has to be divided by. A segment of
  // zero length takes t = 0, so the distance is measured to point a.
  const double length = dx * dx + dy * dy;
  double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
  // Clamping measures to the nearer end when the projection falls outside the segment. For p (5,3)
  // and a segment from (0,0) to (4,0), t is 20 / 16 = 1.25, becomes 1, and the distance is that to
  // (4,0).
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST(PathServicesTest, BeziersFlattenWithinTheTolerance) {
  struct Case {
    const char* name;
    Point control[4];  // pixels
  };
  const Case cases[] = {
      {"arch", {{0, 0}, {0, 40}, {40, 40}, {40, 0}}},
      {"s-bend", {{3.5, 7.25}, {90, -20}, {-30, 60}, {80.75, 45.5}}},
      {"cusp", {{0, 0}, {100, 100}, {0, 100}, {100, 0}}},
      {"straight", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"tiny", {{5.5, 5.5}, {5.6, 5.7}, {5.8, 5.6}, {5.9, 5.5}}},
      {"huge", {{-3000, -3000}, {9000, 2000}, {-9000, 5000}, {3000, 3000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasServices services;
    int32_t path = 0;
    ASSERT_EQ(services.CreatePath(&path), S_OK);
    int32_t fixed[4][2];
    Point exact[4];
    for (int i = 0; i < 4; ++i) {
      fixed[i][0] = static_cast<int32_t>(std::lround(c.control[i].x * 16384));
      fixed[i][1] = static_cast<int32_t>(std::lround(c.control[i].y * 16384));
      // The reference curve uses the rounded control points, so that rounding the input does not
      // count as a flattening error: 5.6 pixels is 91750.4 units and goes in as 91750.
      exact[i] = Point{fixed[i][0] / 16384.0, fixed[i][1] / 16384.0};
    }
    ASSERT_EQ(services.AddBezier(&path, fixed[0], fixed[1], fixed[2], fixed[3]), S_OK);
    const std::vector<PathSegment>& segments = *services.Segments(path);
    const size_t n = segments.size();
    // front and back below need at least one segment, hence an assertion that stops the test.
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, static_cast<size_t>(CanvasServices::kMaxBezierPieces));
    // Joined end to end from p0 to p3 exactly.
    EXPECT_EQ(segments.front().p0[0], fixed[0][0]);
    EXPECT_EQ(segments.front().p0[1], fixed[0][1]);
    EXPECT_EQ(segments.back().p1[0], fixed[3][0]);
    EXPECT_EQ(segments.back().p1[1], fixed[3][1]);
    for (size_t i = 1; i < n; ++i) {
      ASSERT_EQ(segments[i].p0[0], segments[i - 1].p1[0]);
      ASSERT_EQ(segments[i].p0[1], segments[i - 1].p1[1]);
    }
    // Each vertex lies on the curve (at equal parameter steps, to the fixed-point unit),
    // and every point of the curve within the tolerance of its piece.
    for (size_t i = 0; i < n; ++i) {
      // Piece i of n starts at t = i / n; with four pieces, piece 1 starts at 0.25. The end of the
      // last piece has been checked exactly above.
      const Point v = Casteljau(exact, double(i) / n);
      EXPECT_NEAR(segments[i].p0[0] / 16384.0, v.x, 1.0 / 16384);
      EXPECT_NEAR(segments[i].p0[1] / 16384.0, v.y, 1.0 / 16384);
      const Point a{segments[i].p0[0] / 16384.0, segments[i].p0[1] / 16384.0};
      const Point b{segments[i].p1[0] / 16384.0, segments[i].p1[1] / 16384.0};
      // Samples the 15 inner sixteenths of the piece: with n = 4, i = 1 and k = 8, t is 1.5 / 4 =
      // 0.375. The extra 1e-4 leaves room for vertices rounded to the grid, whose unit is about
      // 0.00006 pixels.
      for (int k = 1; k < 16; ++k) {
        const Point on = Casteljau(exact, (i + k / 16.0) / n);
        ASSERT_LE(DistanceToSegment(on, a, b), CanvasServices::kBezierTolerance + 1e-4)
            << "piece " << i << " of " << n;
      }
    }
  }
}

TEST(PathServicesTest, FewerPiecesForGentlerCurves) {
  CanvasServices services;
  // Each call makes a new path in the shared services, so the counts do not add up from one height
  // to the next.
  auto pieces = [&](double height) {
    int32_t path = 0;
    services.CreatePath(&path);
    const int32_t h = static_cast<int32_t>(height * 16384);
    // Controls at thirds along x: with height 0 an evenly run straight line.
    const int32_t p0[2] = {0, 0}, c1[2] = {15 * 16384, h}, c2[2] = {30 * 16384, h},
                  p3[2] = {45 * 16384, 0};
    services.AddBezier(&path, p0, c1, c2, p3);
    int32_t count = 0;
    services.GetSegmentCount(path, &count);
    return count;
  };
  // With x at 0, 15, 30 and 45 the curve runs at constant speed, so equal steps in t gain nothing.
  // Raising the height bends it more, and each larger height must give strictly more pieces.
  EXPECT_EQ(pieces(0), 1);  // a straight line stays one segment
  EXPECT_LT(pieces(2), pieces(40));
  EXPECT_LT(pieces(40), pieces(400));
}

TEST(PathServicesTest, ThousandsOfSegmentsTranslateAndReadBack) {
  CanvasServices services;
  int32_t path = 0;
  ASSERT_EQ(services.CreatePath(&path), S_OK);
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) {
    // Each line starts where the one before ended, and the largest coordinate is 2,000,000, so the
    // translation below stays far from the 32-bit limits.
    const int32_t a[2] = {i * 100, -i * 7}, b[2] = {(i + 1) * 100, -(i + 1) * 7};
    ASSERT_EQ(services.AddLine(&path, a, b), S_OK);
  }
  const int32_t delta[2] = {-16384, 3 * 16384};
  ASSERT_EQ(services.TranslatePath(&path, delta), S_OK);
  int32_t count = 0;
  ASSERT_EQ(services.GetSegmentCount(path, &count), S_OK);
  EXPECT_EQ(count, kCount);
  int32_t index = 0, p0[2], p1[2];
  int delivered = 0;
  // GetSegment advances index itself and reports the end by a result other than S_OK. That last
  // call must leave index at the count.
  while (services.GetSegment(path, &index, p0, p1) == S_OK) {
    // The values follow from the position alone, so a skipped, repeated or reordered segment shows
    // up at once. The first must start at x -16384 and end at y -7 + 49152 = 49145.
    ASSERT_EQ(p0[0], delivered * 100 - 16384);
    ASSERT_EQ(p1[1], -(delivered + 1) * 7 + 3 * 16384);
    ++delivered;
  }
  EXPECT_EQ(delivered, kCount);
  EXPECT_EQ(index, kCount);
  // Far moves saturate instead of wrapping round.
  int32_t edge = 0;
  ASSERT_EQ(services.CreatePath(&edge), S_OK);
  // Five units from each limit, a move by 100 would overflow in both directions. The other end
  // starts at zero and must move by the exact amount, so saturation applies to each coordinate on
  // its own.
  const int32_t high[2] = {INT32_MAX - 5, INT32_MIN + 5}, low[2] = {0, 0};
  ASSERT_EQ(services.AddLine(&edge, high, low), S_OK);
  const int32_t far[2] = {100, -100};
  ASSERT_EQ(services.TranslatePath(&edge, far), S_OK);
  const PathSegment& moved = services.Segments(edge)->front();
  EXPECT_EQ(moved.p0[0], INT32_MAX);
  EXPECT_EQ(moved.p0[1], INT32_MIN);
  EXPECT_EQ(moved.p1[0], 100);
  EXPECT_EQ(moved.p1[1], -100);
  EXPECT_EQ(services.TranslatePath(&path, nullptr), E_POINTER);
  // CreatePath has not given out this handle here, so the call must be refused even though delta
  // is valid.
  int32_t unknown = 999999;
  EXPECT_EQ(services.TranslatePath(&unknown, delta), E_INVALIDARG);
}

TEST(PathServicesTest, StatusAndHintTexts) {
  CanvasServices services;
  ASSERT_EQ(services.SetPrompt("Line Tool: Alt to move"), S_OK);
  EXPECT_EQ(services.prompt(), "Line Tool: Alt to move");
  // A null text clears the prompt instead of failing.
  ASSERT_EQ(services.SetPrompt(nullptr), S_OK);
  EXPECT_EQ(services.prompt(), "");
  // The hints fit the tools' 260-byte buffers and are cut to smaller ones.
  using Hint = HRESULT (STDMETHODCALLTYPE CanvasServices::*)(char*, int32_t);
  for (Hint hint : {&CanvasServices::GetPickHint, &CanvasServices::GetZoomHint,
                    &CanvasServices::GetSelectionHint}) {
    char buffer[260];
    ASSERT_EQ((services.*hint)(buffer, sizeof(buffer)), S_OK);
    EXPECT_GT(std::strlen(buffer), 0u);
    char small[4];
    // The hint is told of 3 bytes in a buffer of 4. The fill value in the last byte shows any
    // write past the stated size, and a length of 2 shows that the terminator is counted within
    // it.
    std::memset(small, 0xBD, sizeof(small));
    ASSERT_EQ((services.*hint)(small, 3), S_OK);
    EXPECT_EQ(std::strlen(small), 2u);
    // The cast is needed because plain char may be signed, and 0xBD would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<uint8_t>(small[3]), 0xBD);
  }
  char colour[64];
  // The channels are stored blue first, so the third value prints as R. Each is scaled from 16 to
  // 8 bits: 32896 is 128 * 257 and prints as 128.
  ASSERT_EQ(services.FormatColour(colour, sizeof(colour), Pixel64{0, 32896, 65535, 65535}), S_OK);
  EXPECT_STREQ(colour, "R:255 G:128 B:0 A:255");
}

}  // namespace
}  // namespace kelv::host::toolhost
