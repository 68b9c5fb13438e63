// Brush tips: sizes under rotation, the masks against a per-pixel reference written from
// the documented formulas, and the density dither's generator sequence.
#include "tools/brush_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "win32/crt.h"

namespace kelv::test {
namespace {

// Checks the tip renderers against hand-worked numbers and against slow references that evaluate
// one pixel at a time. A reference takes a pixel's centre, turns it into the tip's own axes,
// expresses it as a fraction of the way to the rim, and passes that through the hardness curve and
// then the opacity. Comparisons are exact, so the references must truncate to integers at the same
// points as the renderers. The dither tests replay the random sequence separately and depend on
// the draws being made in pixel order.
constexpr double kRad = 3.141593 / 180;

// The defaults describe an upright, fully opaque tip with a linear falloff and no dither, so each
// case spells out just what it varies.
TipParameters Tip(int32_t w, int32_t h, double rotation = 0, double hardness = 0,
                  double opacity = 1.0, double density = 1.0) {
  TipParameters t;
  t.width = w;
  t.height = h;
  t.rotation = rotation;
  t.hardness = hardness;
  t.opacity = opacity;
  t.density = density;
  return t;
}

// Truncates twice, first the opacity and then the product: opacity 0.5 becomes 32767, and coverage
// 3748 then gives 1873. The largest product, 65535 * 65535, still fits in 32 unsigned bits.
uint16_t Alpha(uint32_t coverage, double opacity) {
  return static_cast<uint16_t>(coverage * static_cast<uint32_t>(opacity * 65535.0) / 65535);
}

// The exponent 1 / (1 - hardness) grows with hardness: 1 at 0, 2 at 0.5. Hardness 1 would divide
// by zero, so it is answered first with full coverage, the rim r = 1 included. For r = 2/3 at
// hardness 0.5 the result is (1 - 4/9) * 65535, truncated to 36408.
uint32_t Cov(double r, double hardness) {
  if (r > 1) return 0;
  if (hardness >= 1.0) return 65535;
  return static_cast<uint32_t>((1 - std::pow(r, 1 / (1 - hardness))) * 65535);
}

// The round tip, one pixel at a time.
uint16_t RoundReference(const TipParameters& t, int32_t w, int32_t h, int32_t i, int32_t j) {
  // Equal sides make a disc, measured straight from its centre at rx without rotation. In a 3 x 3
  // tip the corner pixel has dx = dy = -1, so r is 1.414 / 1.5 = 0.943.
  if (t.width == t.height) {
    const double rx = t.width / 2.0;
    const double dx = j + 0.5 - rx, dy = i + 0.5 - rx;
    return Alpha(Cov(std::sqrt(dx * dx + dy * dy) / rx, t.hardness), t.opacity);
  }
  // The angle is negated because the pixel is turned back into the ellipse's axes instead of
  // turning the ellipse.
  const double a = -t.rotation * kRad;
  const double rx = t.width / 2.0, ry = t.height / 2.0;
  const double x = j + 0.5 - w / 2.0, y = i + 0.5 - h / 2.0;
  const double u = x * std::cos(a) - y * std::sin(a), v = x * std::sin(a) + y * std::cos(a);
  const double d = std::sqrt(u * u + v * v);
  // At the exact centre u and v are zero, and the division below would be 0 / 0.
  if (d <= 0.0001) return Alpha(65535, t.opacity);
  // The inner root is the distance to the rim in this pixel's direction. For a 12 x 5 tip at u =
  // 3, v = 0 it is sqrt(9 / (9 / 36)) = 6, so r = 0.5.
  const double r = d / std::sqrt(d * d / (u * u / (rx * rx) + v * v / (ry * ry)));
  return Alpha(Cov(r, t.hardness), t.opacity);
}

uint16_t RectangleReference(const TipParameters& t, int32_t w, int32_t h, int32_t i, int32_t j) {
  const double a = -t.rotation * kRad;
  const double hw = t.width / 2.0, hh = t.height / 2.0;
  const double x = j + 0.5 - w / 2.0, y = i + 0.5 - h / 2.0;
  const double u = x * std::cos(a) - y * std::sin(a), v = x * std::sin(a) + y * std::cos(a);
  if (u < -hw || u > hw || v < -hh || v > hh) return 0;
  // The larger of the two axis fractions decides, so lines of equal coverage are rectangles
  // parallel to the rim.
  const double tt = std::max(std::fabs(u) / hw, std::fabs(v) / hh);
  if (tt > 1) return 0;
  // Hardness 1 isn't singled out here: the exponent becomes infinite, which gives full coverage
  // for tt below 1 and none at exactly 1. The disc's rule differs, being full on its rim.
  return Alpha(static_cast<uint32_t>((1 - std::pow(tt, 1 / (1 - t.hardness))) * 65535), t.opacity);
}

// Renders into a buffer with guard pixels after it.
std::vector<Pixel64> Render(bool round, const TipParameters& t, int32_t w, int32_t h) {
  // The four extra pixels catch writes past the end, and the same fill makes a pixel the renderer
  // skipped stand out.
  std::vector<Pixel64> out(static_cast<size_t>(w) * h + 4, Pixel64{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD});
  if (round) {
    RenderRoundTip(t, w, h, out.data());
  } else {
    RenderRectangleTip(t, w, h, out.data());
  }
  for (size_t k = out.size() - 4; k < out.size(); ++k) {
    EXPECT_EQ(out[k].alpha, 0xBDBD) << "written past the tip";
  }
  // Callers rely on the size being exactly w * h, so the guards are cut off once checked.
  out.resize(out.size() - 4);
  return out;
}

TEST(BrushTipSize, RotatedBoxesTruncate) {
  struct Case {
    int32_t w, h;
    double rotation;
    TipSize round, rectangle;
  } cases[] = {
      {10, 10, 0, {10, 10}, {10, 10}},
      {10, 10, 45, {10, 10}, {14, 14}},  // a disc ignores the rotation
      {10, 20, 0, {10, 20}, {10, 20}},
      {10, 20, 90, {20, 10}, {20, 10}},
      {30, 10, 30, {30, 23}, {30, 23}},  // 5 + 25.98 and 8.66 + 15
      {1, 1, 45, {1, 1}, {1, 1}},
      {100, 100, 45, {100, 100}, {141, 141}},
  };
  for (const Case& c : cases) {
    const TipParameters t = Tip(c.w, c.h, c.rotation);
    // Both functions get the same tip. They disagree just in the rotated square rows: a 10 x 10
    // square at 45 degrees spans 14.14, truncated to 14, while the disc stays at 10.
    const TipSize round = RoundTipSize(t), rect = RotatedTipSize(t);
    EXPECT_EQ(round.width, c.round.width) << c.w << "x" << c.h << " at " << c.rotation;
    EXPECT_EQ(round.height, c.round.height) << c.w << "x" << c.h << " at " << c.rotation;
    EXPECT_EQ(rect.width, c.rectangle.width) << c.w << "x" << c.h << " at " << c.rotation;
    EXPECT_EQ(rect.height, c.rectangle.height) << c.w << "x" << c.h << " at " << c.rotation;
  }
}

TEST(BrushTipMask, DiscOfThreeByHand) {
  // rx = 1.5: the corner is sqrt(2) / 1.5 out, the edge middle 1 / 1.5.
  struct Case {
    double hardness, opacity;
    uint16_t corner, edge, centre;
  } cases[] = {
      {0.0, 1.0, 3748, 21845, 65535},  // a cone
      {0.5, 1.0, 7281, 36408, 65535},  // exponent 2
      {1.0, 1.0, 65535, 65535, 65535},
      {0.0, 0.5, 1873, 10922, 32767},  // opacity 32767
  };
  for (const Case& c : cases) {
    // The mask is stored row by row, so in a 3 x 3 tip index 0 is a corner, 1 the middle of an
    // edge and 4 the centre.
    const auto mask = Render(true, Tip(3, 3, 0, c.hardness, c.opacity), 3, 3);
    EXPECT_EQ(mask[0].alpha, c.corner) << "hardness " << c.hardness;
    EXPECT_EQ(mask[1].alpha, c.edge) << "hardness " << c.hardness;
    EXPECT_EQ(mask[4].alpha, c.centre) << "hardness " << c.hardness;
    // A tip carries its shape in alpha alone; the colour channels have to stay zero.
    for (const Pixel64& p : mask) EXPECT_EQ(p.blue | p.green | p.red, 0);
  }
}

TEST(BrushTipMask, MatchesThePerPixelReference) {
  struct Case {
    bool round;
    TipParameters tip;
  } cases[] = {
      {true, Tip(9, 9, 0, 0.0)},         {true, Tip(9, 9, 30, 0.5)},
      {true, Tip(9, 9, 0, 1.0)},         {true, Tip(12, 5, 0, 0.0)},
      {true, Tip(12, 5, 37, 0.5, 0.8)},  {true, Tip(12, 5, 90, 1.0)},
      {false, Tip(9, 9, 0, 0.0)},        {false, Tip(9, 9, 0, 0.5)},
      {false, Tip(9, 9, 0, 1.0)},        {false, Tip(12, 5, 37, 0.0)},
      {false, Tip(12, 5, 37, 0.5, 0.3)}, {false, Tip(10, 10, 45, 1.0)},
      {false, Tip(1, 1, 0, 0.0)},        {true, Tip(1, 1, 0, 0.0)},
  };
  for (const Case& c : cases) {
    // The box is truncated, so a rotated tip can lose a sliver at its edges. A 12 x 5 rectangle at
    // 37 degrees spans 12.59 x 11.21 and is rendered into 12 x 11.
    const TipSize size = c.round ? RoundTipSize(c.tip) : RotatedTipSize(c.tip);
    const auto mask = Render(c.round, c.tip, size.width, size.height);
    for (int32_t i = 0; i < size.height; ++i) {
      for (int32_t j = 0; j < size.width; ++j) {
        const uint16_t expected = c.round
                                      ? RoundReference(c.tip, size.width, size.height, i, j)
                                      : RectangleReference(c.tip, size.width, size.height, i, j);
        // A fatal check ends the test at the first differing pixel, which keeps one wrong formula
        // from printing a message per pixel.
        ASSERT_EQ(mask[static_cast<size_t>(i) * size.width + j].alpha, expected)
            << (c.round ? "round " : "rectangle ") << c.tip.width << "x" << c.tip.height << " at "
            << c.tip.rotation << " hardness " << c.tip.hardness << ", pixel " << j << "," << i;
      }
    }
  }
}

TEST(BrushTipMask, OnePixelTipIsFullyCovered) {
  // Real halves: 0.5 x 0.5 around the single pixel's centre.
  for (bool round : {true, false}) {
    const auto mask = Render(round, Tip(1, 1, 0, 0.0, 1.0, 0.5), 1, 1);
    EXPECT_EQ(mask[0].alpha, 65535) << round;  // and the dither skips a single pixel
  }
}

TEST(BrushTipMask, RectangleRimAtHardnessOneIsEmpty) {
  // A 2 x 2 rectangle in a 3 x 3 buffer: the edge centres lie exactly on the rim (t = 1),
  // where an infinite exponent still gives 1 and so no coverage; inside it is full.
  const auto mask = Render(false, Tip(2, 2, 0, 1.0), 3, 3);
  const uint16_t expected[9] = {0, 0, 0, 0, 65535, 0, 0, 0, 0};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(mask[k].alpha, expected[k]) << k;
  // Just inside the rim: a 4 x 4 rectangle's corner pixel is at t = 0.75.
  EXPECT_EQ(Render(false, Tip(4, 4, 0, 1.0), 4, 4)[0].alpha, 65535);
}

// The C runtime's generator from a seed, written out.
struct Generator {
  uint32_t x;
  // The multiplication wraps modulo 2^32 as the generator requires. Bits 16 to 30 are returned, so
  // results lie in 0 to 32767.
  int Next() {
    x = x * 214013u + 2531011u;
    return static_cast<int>((x >> 16) & 0x7FFF);
  }
};

TEST(BrushDensityDither, DropsPixelsByTheSeededSequence) {
  for (double density : {0.0, 0.25, 0.5, 0.9}) {
    const auto mask = Render(false, Tip(8, 6, 0, 1.0, 1.0, density), 8, 6);
    // A fresh generator for each density: every dithered render is expected to restart from this
    // seed, not carry on from the previous one.
    Generator g{0xA1B2C3D4u};
    // At hardness 1 even the corner pixels of 8 x 6, at t = 0.875, are full, so a zero in the
    // dithered mask can come from the dither alone.
    const auto undithered = Render(false, Tip(8, 6, 0, 1.0, 1.0, 1.0), 8, 6);
    for (size_t k = 0; k < mask.size(); ++k) {
      // The draw is scaled to 0 to 1 and the pixel is kept below the density. At 0.25 a draw of
      // 8191 keeps the pixel and 8192 drops it; at 0 even a draw of 0 drops it.
      const bool dropped = g.Next() * (1.0 / 32767) >= density;
      EXPECT_EQ(mask[k].alpha, dropped ? 0 : undithered[k].alpha) << density << " pixel " << k;
    }
  }
}

TEST(BrushDensityDither, UsesTheProcessWideGenerator) {
  Generator g{0xA1B2C3D4u};
  // One draw for each of the 20 pixels, including the corners, which lie outside this ellipse. The
  // 21st draw is then what the next caller of rand must see.
  for (int k = 0; k < 5 * 4; ++k) g.Next();
  const int expected = g.Next();
  // An unrelated seed, so the check passes only if the render seeds the shared generator itself.
  crt::srand(77);
  Render(true, Tip(5, 4, 0, 0.0, 1.0, 0.5), 5, 4);
  EXPECT_EQ(crt::rand(), expected);  // one draw per pixel from the seed
  // Without dither the generator is left alone.
  crt::srand(77);
  const int first = crt::rand();
  // Back to the same seed, so a single draw consumed by the render would shift the next result.
  crt::srand(77);
  Render(true, Tip(5, 4, 0, 0.0, 1.0, 1.0), 5, 4);
  EXPECT_EQ(crt::rand(), first);
}

TEST(BrushTipMask, NoSizeWritesNothing) {
  Pixel64 guard{1, 2, 3, 4};
  // Zero and negative sizes have to return before the first write, as the buffer here is a single
  // pixel.
  RenderRoundTip(Tip(3, 3), 0, 3, &guard);
  RenderRectangleTip(Tip(3, 3), 3, -1, &guard);
  EXPECT_EQ(guard.alpha, 4);
}

}  // namespace
}  // namespace kelv::test
