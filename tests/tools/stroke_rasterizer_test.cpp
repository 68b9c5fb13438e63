// The segment walk against a slow reference written from the documented formulas: the
// pixel walk's positions, and the sub-pixel walk's per-pixel sums of the deposit table.
#include "tools/stroke_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "tests/tools/tool_host.h"

namespace kelv::test {
namespace {

struct Collect final : DabSink {
  std::vector<DabCandidate> seen;
  void Candidate(const DabCandidate& c) override { seen.push_back(c); }
};

std::vector<DabCandidate> Walk(Segment s, StrokeStepping stepping) {
  const int32_t p0[2] = {s.x0, s.y0}, p1[2] = {s.x1, s.y1};
  Collect sink;
  WalkSegment(p0, p1, stepping, sink);
  return sink.seen;
}

using Key = std::tuple<int32_t, int32_t, uint32_t>;
std::vector<Key> Sorted(const std::vector<DabCandidate>& candidates) {
  std::vector<Key> keys;
  for (const DabCandidate& c : candidates) keys.emplace_back(c.x, c.y, c.coverage);
  std::sort(keys.begin(), keys.end());
  return keys;
}

int64_t Span(int64_t a, int64_t b, int shift) {
  return std::llabs((b >> shift) - (a >> shift));
}

// Pixel stepping: p0, p0 + step, ..., p0 + n * step, then p1, each at full coverage.
std::vector<Key> PixelReference(Segment s) {
  const int64_t n = std::max(Span(s.x0, s.x1, 14), Span(s.y0, s.y1, 14));
  std::vector<Key> keys;
  const int64_t dx = int64_t{s.x1} - s.x0, dy = int64_t{s.y1} - s.y0;
  if (n > 0) {
    for (int64_t k = 0; k <= n; ++k) {
      keys.emplace_back(static_cast<int32_t>((s.x0 + k * (dx / n)) >> 14),
                        static_cast<int32_t>((s.y0 + k * (dy / n)) >> 14), 65535u);
    }
  } else if (dx != 0 || dy != 0) {
    keys.emplace_back(s.x0 >> 14, s.y0 >> 14, 65535u);  // p0 - d + d
  }
  keys.emplace_back(s.x1 >> 14, s.y1 >> 14, 65535u);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// One deposit cell: the overlap of a 20-sixteenths square around the point with the
// cell, as 16-bit area, times 100 / 1600.
uint32_t Deposit(int fx, int fy, int kx, int ky) {
  auto overlap = [](int f, int k) {
    const int lo = std::max(f + 16 - 10, 16 * k), hi = std::min(f + 16 + 10, 16 * k + 16);
    return std::max(0, hi - lo);
  };
  const int area = overlap(fx, kx) * overlap(fy, ky) * 65535 / 256;
  return static_cast<uint32_t>(area * 100 / 1600);
}

// Sub-pixel stepping: every position of the walk deposits into the 3 x 3 pixels around
// it; a pixel is handed on once with its saturated sum.
std::vector<Key> SubPixelReference(Segment s) {
  const int64_t dx = int64_t{s.x1} - s.x0, dy = int64_t{s.y1} - s.y0;
  const int64_t n = std::max(Span(s.x0, s.x1, 10), Span(s.y0, s.y1, 10));
  if (n == 0 && dx == 0 && dy == 0) return {Key{s.x1 >> 14, s.y1 >> 14, 65535u}};
  std::vector<std::pair<int64_t, int64_t>> positions;
  if (n > 0) {
    for (int64_t k = 0; k <= n + 1; ++k)
      positions.emplace_back(s.x0 + k * (dx / n), s.y0 + k * (dy / n));
  } else {
    for (int64_t k = 1; k <= 2; ++k) {
      positions.emplace_back(s.x0 - dx + k * (dx / 16), s.y0 - dy + k * (dy / 16));
    }
  }
  std::map<std::pair<int32_t, int32_t>, uint32_t> sums;
  for (auto [x, y] : positions) {
    const int fx = static_cast<int>(((x & 16383) * 16) >> 14);
    const int fy = static_cast<int>(((y & 16383) * 16) >> 14);
    for (int ky = 0; ky < 3; ++ky) {
      for (int kx = 0; kx < 3; ++kx) {
        auto& sum = sums[{static_cast<int32_t>((x >> 14) - 1 + kx),
                          static_cast<int32_t>((y >> 14) - 1 + ky)}];
        sum = std::min<uint32_t>(65535, sum + Deposit(fx, fy, kx, ky));
      }
    }
  }
  std::vector<Key> keys;
  for (auto& [pixel, sum] : sums) {
    if (sum != 0) keys.emplace_back(pixel.first, pixel.second, sum);
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

const Segment kSegments[] = {
    {Fixed(0), Fixed(0), Fixed(0), Fixed(0)},  // a dot
    {Fixed(0), Fixed(0), Fixed(3), Fixed(0)},  // along a row of centres
    {Fixed(2), Fixed(5), Fixed(2), Fixed(1)},  // up a column
    {Fixed(0), Fixed(0), Fixed(4), Fixed(2)},  // shallow diagonal
    {Fixed(1) + 3000, Fixed(1) - 7000, Fixed(-3) + 11, Fixed(4) + 900},
    {100, 200, 300, 250},                         // inside one sixteenth
    {100, 200, 5000, 9000},                       // inside one pixel
    {-40000, -70000, -39000, -20000},             // negative coordinates
    {Fixed(10), Fixed(10), Fixed(7), Fixed(13)},  // 45 degrees, backwards
};

TEST(StrokeWalk, PixelSteppingVisitsTheDocumentedPositions) {
  for (const Segment& s : kSegments) {
    EXPECT_EQ(Sorted(Walk(s, StrokeStepping::kPixel)), PixelReference(s)) << s;
  }
}

TEST(StrokeWalk, PixelSteppingEndsOnP1Twice) {
  // p0, p0 + step, p0 + 2 step, p0 + 3 step = p1's pixel, then p1 itself.
  const auto seen = Walk({Fixed(0), Fixed(0), Fixed(3), Fixed(0)}, StrokeStepping::kPixel);
  ASSERT_EQ(seen.size(), 5u);
  const int32_t xs[] = {0, 1, 2, 3, 3};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(seen[k].x, xs[k]) << k;
}

TEST(StrokeWalk, SubPixelSteppingSumsTheDepositsOfEveryPosition) {
  for (const Segment& s : kSegments) {
    EXPECT_EQ(Sorted(Walk(s, StrokeStepping::kSubPixel)), SubPixelReference(s)) << s;
  }
}

TEST(StrokeWalk, SubPixelStrideAcrossAPixelFillsIt) {
  // Sixteen deposits of at most 4095 across a row of centres: the row saturates short of
  // 65535 only at its ends.
  const auto keys = SubPixelReference({Fixed(0), Fixed(0), Fixed(4), Fixed(0)});
  for (const Key& k : keys) {
    if (std::get<1>(k) == 0 && std::get<0>(k) >= 1 && std::get<0>(k) <= 3) {
      EXPECT_GE(std::get<2>(k), 32800u) << std::get<0>(k);
    }
  }
}

TEST(StrokeWalk, WindowLetsGoOfColumnsLastRowFirst) {
  // Moving right, a column leaves in row order and the queue is read from its end: the
  // first column out (pixel -1, touched by the footprint's left edge) comes as y + 1, y,
  // y - 1. The end flushes the last three columns at once, so they come out right to left.
  const auto seen = Walk({Fixed(0), Fixed(5), Fixed(3), Fixed(5)}, StrokeStepping::kSubPixel);
  ASSERT_GE(seen.size(), 6u);
  const int32_t first[3][2] = {{-1, 6}, {-1, 5}, {-1, 4}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(seen[k].x, first[k][0]) << k;
    EXPECT_EQ(seen[k].y, first[k][1]) << k;
  }
  EXPECT_EQ(seen.back().x, 2);  // the flush's first column, read last
  EXPECT_EQ(seen.back().y, 4);
}

TEST(StrokeWalk, DepositTableMatchesTheFootprint) {
  const DepositTable& table = BrushDepositTable();
  for (int fy = 0; fy < 16; ++fy) {
    for (int fx = 0; fx < 16; ++fx) {
      for (int k = 0; k < 9; ++k) {
        ASSERT_EQ(table[fy * 16 + fx][k], Deposit(fx, fy, k % 3, k / 3)) << fx << "," << fy;
      }
    }
  }
  EXPECT_EQ(table[8 * 16 + 8][4], 4095);  // a centred point covers its pixel fully
  EXPECT_EQ(table[8 * 16 + 8][0], 63);    // and a corner by 2 x 2 sixteenths
}

// Step 8 written out: thinning by the step over the walk's candidates in order.
std::vector<std::pair<int32_t, int32_t>> ThinnedReference(const std::vector<Segment>& path,
                                                          StrokeStepping stepping, int32_t step) {
  std::vector<std::pair<int32_t, int32_t>> dabs;
  int64_t lastX = -2000000000, lastY = -2000000000;
  for (const Segment& s : path) {
    for (const DabCandidate& c : Walk(s, stepping)) {
      if (step <= 1) {
        if (c.coverage == 0) continue;
      } else {
        if (c.coverage <= 32800) continue;
        const int64_t dx = lastX - c.x, dy = lastY - c.y;
        if (std::llabs(dx) < step && std::llabs(dy) < step && dx * dx + dy * dy < step * step) {
          continue;
        }
        lastX = c.x, lastY = c.y;
      }
      dabs.emplace_back(c.x, c.y);
    }
  }
  return dabs;
}

TEST(StrokeWalk, DabsAreTheCandidatesThinnedByTheStep) {
  const std::vector<Segment> path = {{Fixed(0) + 3000, Fixed(0) + 5000, Fixed(12), Fixed(4)},
                                     {Fixed(12), Fixed(4), Fixed(3), Fixed(9) + 700},
                                     {Fixed(5), Fixed(5), Fixed(5), Fixed(5)}};
  for (StrokeStepping stepping : {StrokeStepping::kPixel, StrokeStepping::kSubPixel}) {
    for (int32_t step : {1, 2, 3, 7}) {
      ToolCanvas canvas;
      const int32_t handle = canvas.services.MakePath(path);
      Pixel64 mask{0, 0, 0, 40000}, dab{};
      StrokeTip tip{1, 1, &mask, &dab, step};
      RECT changed{0, 0, 0, 0};
      ASSERT_EQ(WalkStroke(&canvas, &canvas.services, handle, stepping == StrokeStepping::kSubPixel,
                           RECT{}, tip, &changed),
                S_OK);
      std::vector<std::pair<int32_t, int32_t>> placed;
      for (const auto& d : canvas.dabs) placed.emplace_back(d.record.left, d.record.top);
      EXPECT_EQ(placed, ThinnedReference(path, stepping, step))
          << "step " << step << (stepping == StrokeStepping::kSubPixel ? " sub-pixel" : "");
    }
  }
}

TEST(StrokeWalk, ExtremeCoordinatesDoNotOverflow) {
  const Segment s{INT32_MIN, INT32_MIN, INT32_MIN + 40000, INT32_MIN + 5};
  EXPECT_EQ(Sorted(Walk(s, StrokeStepping::kPixel)), PixelReference(s));
  const Segment t{INT32_MAX - 30000, INT32_MAX, INT32_MAX, INT32_MAX - 20000};
  EXPECT_EQ(Sorted(Walk(t, StrokeStepping::kSubPixel)), SubPixelReference(t));
}

}  // namespace
}  // namespace kelv::test
