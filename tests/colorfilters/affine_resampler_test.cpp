// The affine resampler: transforms and their inverse, fixed-point conversions, the
// bilinear kernel, the source box, and whole regions against a slow reference written
// from the documented formula.
#include "colorfilters/affine_resampler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <random>

#include "colorfilters/resample_row.h"
#include "colorfilters/rotate.h"
#include "support/fake_canvas.h"
#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// Checks the resampler from its smallest parts up to whole regions, so a failure in an early test
// usually explains the later ones. ReferenceBilinear mixes four samples; ReferencePixel picks
// those samples from a FakeCanvas, using a source box, a stepped 32.32 position and the fill mode.
// The region tests run Resample once and compare its buffer with ReferencePixel, pixel by pixel
// and bit for bit. The vector test has no reference of its own: it feeds identical rows to
// ResampleRow and ResampleRowVector. The last tests use moves and stretches simple enough for the
// expected pixels to be stated directly.
constexpr double kTwo32 = 4294967296.0;

TEST(AffineTransform, ThenAppliesTheFirstTransformFirst) {
  // Translate by (10, 0), then scale by 2: (1, 1) -> (11, 1) -> (22, 2).
  const AffineTransform t =
      AffineTransform::Translation(10, 0).Then(AffineTransform::Scaling(2, 2));
  double x = 0, y = 0;
  t.Map(1, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 22);
  EXPECT_DOUBLE_EQ(y, 2);
  // The other order: (1, 1) -> (2, 2) -> (12, 2).
  AffineTransform::Scaling(2, 2).Then(AffineTransform::Translation(10, 0)).Map(1, 1, &x, &y);
  EXPECT_DOUBLE_EQ(x, 12);
  EXPECT_DOUBLE_EQ(y, 2);
}

// The quarter turn is compared with a tolerance because M_PI is rounded, so its cosine comes out
// tiny rather than 0. The signs of b and d fix the direction of turning; swapping them would turn
// the other way and still pass a test of lengths.
TEST(AffineTransform, RotationTurnsTheXAxisTowardY) {
  double x = 0, y = 0;
  AffineTransform::Rotation(M_PI / 2).Map(1, 0, &x, &y);
  EXPECT_NEAR(x, 0, 1e-15);
  EXPECT_NEAR(y, 1, 1e-15);
  const AffineTransform r = AffineTransform::Rotation(0.3);
  EXPECT_DOUBLE_EQ(r.b(), -std::sin(0.3));
  EXPECT_DOUBLE_EQ(r.d(), std::sin(0.3));
}

TEST(AffineTransform, InverseUndoesTheTransform) {
  const AffineTransform t = AffineTransform::Translation(-7, 3)
                                .Then(AffineTransform::Rotation(1.1))
                                .Then(AffineTransform::Scaling(2.5, 0.75))
                                .Then(AffineTransform::Translation(40, -2));
  AffineTransform inverse;
  ASSERT_TRUE(t.Invert(&inverse));
  // Then applies its receiver first, so this maps through t and back again. The chain mixes moves,
  // a turn and an uneven scale, which do not commute, so an inverse built in the wrong order would
  // not give the identity.
  const AffineTransform identity = t.Then(inverse);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(identity.m[row][column], row == column ? 1.0 : 0.0, 1e-12) << row << column;
    }
  }
}

TEST(AffineTransform, InverseNeedsANonZeroDeterminantAndAnAffineThirdRow) {
  AffineTransform inverse;
  EXPECT_FALSE(AffineTransform::Scaling(0, 1).Invert(&inverse));
  EXPECT_FALSE(AffineTransform::Scaling(1, 0).Invert(&inverse));
  AffineTransform projective;
  // Even 1e-9 in the third row must be refused, so that row is compared exactly and not within a
  // tolerance. The determinant gets no generous threshold either: scaling both axes by 1e-6 has
  // determinant 1e-12 and still has to invert.
  projective.m[2][0] = 1e-9;
  EXPECT_FALSE(projective.Invert(&inverse));
  AffineTransform weight;
  weight.m[2][2] = 2.0;
  EXPECT_FALSE(weight.Invert(&inverse));
  EXPECT_TRUE(AffineTransform::Scaling(1e-6, 1e-6).Invert(&inverse));
}

// A plain cast of a NaN or an out-of-range double to an integer is undefined in C++, so ToFixed32
// has to settle these cases itself: the ends of the int64_t range, and 0 for NaN. The case -1/3
// tells truncation from flooring, which would give -1431655766.
TEST(FixedPoint, RealsBecome32Point32TruncatedTowardZero) {
  struct Case {
    double value;
    int64_t expected;
  } cases[] = {
      {0.0, 0},
      {1.0, int64_t{1} << 32},
      {0.5, int64_t{1} << 31},
      {-0.5, -(int64_t{1} << 31)},
      {1.0 / 3.0, 1431655765},  // 1431655765.33 truncated
      {-1.0 / 3.0, -1431655765},
      {-2.0, -(int64_t{2} << 32)},
      {1e300, std::numeric_limits<int64_t>::max()},
      {-1e300, std::numeric_limits<int64_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToFixed32(c.value), c.expected) << c.value;
}

TEST(FixedPoint, TruncationToInt32HoldsTheRange) {
  EXPECT_EQ(TruncateToInt32(2.9), 2);
  EXPECT_EQ(TruncateToInt32(-2.9), -2);
  EXPECT_EQ(TruncateToInt32(1e10), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncateToInt32(-1e10), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::infinity()),
            std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The C++ remainder keeps the sign of the dividend, so positions before the origin need a
// correction. For x = 7, origin 20, extent 4: 7 - 20 = -13, -13 % 4 = -1, plus 4 is 3, giving 23.
// An extent of 1 sends every x to the origin.
TEST(WrapCoordinate, WrapsBothWaysIntoTheRange) {
  struct Case {
    int64_t x, origin, extent, expected;
  } cases[] = {
      {5, 0, 10, 5},   {10, 0, 10, 0},  {-1, 0, 10, 9},  {-10, 0, 10, 0}, {-11, 0, 10, 9},
      {23, 20, 4, 23}, {24, 20, 4, 20}, {19, 20, 4, 23}, {7, 20, 4, 23},  {0, -3, 1, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapCoordinate(c.x, c.origin, c.extent), c.expected)
        << c.x << " into " << c.origin << " + " << c.extent;
  }
}

// The kernel written out long-hand, as the reference of the tests below.
Pixel64 ReferenceBilinear(const Pixel64 s[4], uint32_t fx, uint32_t fy) {
  // fx and fy are 15-bit fractions from 0 to 32767, so gx and gy run from 1 to 32768. The largest
  // product, 65535 * 32768, still fits in 32 unsigned bits. Each weight is the sample's alpha
  // times its share of the area, cut down to 0..255. The shift after the first product keeps the
  // second one in range, and its rounding is part of the result, so the steps cannot be merged.
  const uint32_t gx = 32768 - fx, gy = 32768 - fy;
  const uint32_t w[4] = {
      (((s[0].alpha * gx) >> 15) * gy) >> 23, (((s[1].alpha * fx) >> 15) * gy) >> 23,
      (((s[2].alpha * gx) >> 15) * fy) >> 23, (((s[3].alpha * fx) >> 15) * fy) >> 23};
  const uint32_t total = w[0] + w[1] + w[2] + w[3];
  // Without this return the divisions below would divide by zero. It also clears pixels whose
  // alpha is small but not zero, since alphas below 256 give no weight at all.
  if (total == 0) return Pixel64{0, 0, 0, 0};
  uint32_t blue = 0, green = 0, red = 0;
  // The weights already contain alpha, so a transparent neighbour adds nothing to the colour.
  // Dividing by their total afterwards brings the colour back to the 16-bit scale.
  for (int i = 0; i < 4; ++i) {
    blue += w[i] * s[i].blue;
    green += w[i] * s[i].green;
    red += w[i] * s[i].red;
  }
  // Alpha is interpolated on its own, across and then down, from the full 16-bit values. Taking it
  // from the 8-bit weights would lose the low bits: four opaque samples at half fractions must
  // give 65535 again.
  const uint32_t top = (s[0].alpha * gx + s[1].alpha * fx) >> 15;
  const uint32_t bottom = (s[2].alpha * gx + s[3].alpha * fx) >> 15;
  return Pixel64{static_cast<uint16_t>(blue / total), static_cast<uint16_t>(green / total),
                 static_cast<uint16_t>(red / total),
                 static_cast<uint16_t>((top * gy + bottom * fy) >> 15)};
}

TEST(SampleBilinear, WholeFractionsCopySampleAUnlessItsAlphaIsBelow256) {
  const Pixel64 a{100, 200, 300, 65535}, other{9, 9, 9, 65535};
  EXPECT_EQ(SampleBilinear(a, other, other, other, 0, 0), a);
  // Alpha 256 is the smallest that keeps a weight when both fractions are 0: (256 * 32768) >> 15 =
  // 256, then (256 * 32768) >> 23 = 1. With a total of 1 the colour is divided by 1 and comes back
  // unchanged.
  const Pixel64 faint{100, 200, 300, 256};
  EXPECT_EQ(SampleBilinear(faint, other, other, other, 0, 0), faint);
  // Alpha 255: weight 255 >> 8 = 0, so every weight is 0 and the pixel is cleared.
  const Pixel64 fainter{100, 200, 300, 255};
  EXPECT_EQ(SampleBilinear(fainter, other, other, other, 0, 0), (Pixel64{0, 0, 0, 0}));
}

TEST(SampleBilinear, MatchesTheLongHandFormula) {
  const Pixel64 samples[][4] = {
      {{0, 0, 0, 65535}, {65535, 65535, 65535, 65535}, {0, 0, 0, 0}, {1000, 2000, 3000, 32768}},
      {{10, 20, 30, 300}, {40, 50, 60, 70000 % 65536}, {7, 8, 9, 65535}, {1, 2, 3, 1}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{65535, 0, 65535, 65535},
       {0, 65535, 0, 65535},
       {65535, 65535, 0, 65535},
       {0, 0, 65535, 65535}},
  };
  // The fractions cover both ends of the range, its middle, and points at or next to the quarters.
  // At 0 the far samples have no share, and at 32767 the near ones keep a share of only 1 in
  // 32768, where a rounding mistake shows first.
  const uint32_t fractions[] = {0, 1, 8191, 16384, 24576, 32767};
  for (const auto& s : samples) {
    for (uint32_t fx : fractions) {
      for (uint32_t fy : fractions) {
        EXPECT_EQ(SampleBilinear(s[0], s[1], s[2], s[3], fx, fy), ReferenceBilinear(s, fx, fy))
            << "fx " << fx << " fy " << fy;
      }
    }
  }
}

TEST(SampleBilinear, MatchesTheLongHandFormulaOnRandomSamples) {
  // Every weight total from 1 to 1020 turns up; the division must stay exact.
  std::mt19937 random(2024);
  for (int n = 0; n < 200000; ++n) {
    Pixel64 s[4];
    for (Pixel64& p : s) {
      p = Pixel64{static_cast<uint16_t>(random()), static_cast<uint16_t>(random()),
                  static_cast<uint16_t>(random()), static_cast<uint16_t>(random())};
      // Purely random values would rarely reach the limits, so a third of the samples are made
      // opaque and a seventh get full colour, which pushes the sums toward their largest values.
      // The fixed seed repeats the same cases in each run, so a reported case number can be found
      // again.
      if (random() % 3 == 0) p.alpha = 65535;
      if (random() % 7 == 0) p.blue = p.green = p.red = 65535;
    }
    const uint32_t fx = random() % 32768, fy = random() % 32768;
    const Pixel64 expected = ReferenceBilinear(s, fx, fy);
    const Pixel64 actual = SampleBilinear(s[0], s[1], s[2], s[3], fx, fy);
    if (actual != expected) {
      ADD_FAILURE() << "case " << n << ": " << actual << " expected " << expected;
      break;
    }
  }
}

TEST(SampleBilinear, EvenMixOfOpaqueSamples) {
  // Half fractions: every weight is ((65535 * 16384) >> 15) * 16384 >> 23 = 63.
  const Pixel64 black{0, 0, 0, 65535}, white{65535, 65535, 65535, 65535};
  const Pixel64 p = SampleBilinear(black, white, black, white, 16384, 16384);
  // The total is 4 * 63 = 252 and the two white samples add 2 * 63 * 65535, so the colour is
  // 32767.5, truncated to 32767. Alpha stays 65535 because it does not come from the weights.
  EXPECT_EQ(p, (Pixel64{32767, 32767, 32767, 65535}));
}

TEST(SourceBox, CornersAreTruncatedAndClippedToTheCanvas) {
  FilterRegion region = {10, 20, 30, 25, 1, nullptr, 0, 0, 0, 0, 1.0, 0};
  SourceRect box = SourceBox(AffineTransform(), region, 100, 100);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.right, 30);  // one past the largest corner, 29
  EXPECT_EQ(box.bottom, 25);
  // Half a pixel to the left: corners at 9.5 and 28.5 truncate to 9 and 28.
  box = SourceBox(AffineTransform::Translation(-0.5, 0), region, 100, 100);
  EXPECT_EQ(box.left, 9);
  EXPECT_EQ(box.right, 29);
  // Toward zero: -0.5 truncates to 0, not -1.
  region.left = 0;
  box = SourceBox(AffineTransform::Translation(-0.5, 0), region, 100, 100);
  EXPECT_EQ(box.left, 0);
  // Clipped to the canvas: x 0..116 ends at its width, y 80..96 stays.
  box = SourceBox(AffineTransform::Scaling(4, 4), region, 100, 100);
  // The region's last column is 29 and its last row 24, so the far corner maps to (116, 96). One
  // past that is (117, 97); only the 117 exceeds the canvas size of 100 and is cut.
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.top, 80);
  EXPECT_EQ(box.bottom, 97);
  // Entirely outside the canvas: empty.
  box = SourceBox(AffineTransform::Translation(500, 0), region, 100, 100);
  EXPECT_TRUE(box.empty());
}

// ---------------------------------------------------------------------------------
// Whole regions against a reference
// ---------------------------------------------------------------------------------

// The inverse of "about the centre (cx, cy): rotate by theta, then scale by z", derived
// by hand: x = R(-theta) (x' - c) / z + c.
struct HandInverse {
  // The output position (x', y') maps to x = a x' + b y' + c and y = d x' + e y' + f. Both
  // directions are written out here without AffineTransform, so a mistake in Then or Invert cannot
  // cancel itself out in the comparison.
  double a, b, c, d, e, f;
};
HandInverse RotateZoomInverse(double cx, double cy, double theta, double z) {
  HandInverse h;
  h.a = std::cos(theta) / z;
  h.b = std::sin(theta) / z;
  h.d = -std::sin(theta) / z;
  h.e = std::cos(theta) / z;
  // c and f are chosen so that the centre maps to itself: a * cx + b * cy + c = cx, and likewise
  // for cy.
  h.c = cx - (h.a * cx + h.b * cy);
  h.f = cy - (h.d * cx + h.e * cy);
  return h;
}

// Multiplying by a power of two is exact, so the cast is the only step that drops bits, and it
// does so toward zero. Unlike ToFixed32 this does not hold the range: v must lie well within plus
// or minus 2^31, or the cast is undefined.
int64_t Fixed(double v) {
  return static_cast<int64_t>(v * kTwo32);
}

// The documented resampler for one output pixel (i, j) of the region.
Pixel64 ReferencePixel(const FakeCanvas& host, const FilterRegion& r, const HandInverse& h,
                       int32_t mode, Pixel64 fill, int64_t i, int64_t j) {
  // Source box from the four corners.
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  // An affine map sends a rectangle to a parallelogram, whose extremes are at its corners, so four
  // points are enough. The right and bottom of a region are exclusive, hence the - 1. Each corner
  // is truncated before the minimum and maximum are taken.
  for (double y : {double(r.top), double(r.bottom - 1)}) {
    for (double x : {double(r.left), double(r.right - 1)}) {
      const int64_t tx = static_cast<int64_t>(h.a * x + h.b * y + h.c);
      const int64_t ty = static_cast<int64_t>(h.d * x + h.e * y + h.f);
      minX = std::min(minX, tx), maxX = std::max(maxX, tx);
      minY = std::min(minY, ty), maxY = std::max(maxY, ty);
    }
  }
  const int64_t L = std::max<int64_t>(minX, 0), T = std::max<int64_t>(minY, 0);
  const int64_t R = std::min<int64_t>(maxX + 1, host.width());
  const int64_t B = std::min<int64_t>(maxY + 1, host.height());
  // This needs its own flag because the test in sample includes R and B. With R == L, that test
  // alone would still accept one column of an empty box.
  const bool boxEmpty = R <= L || B <= T;
  // The stepped position.
  const int64_t px = Fixed(h.a * r.left + h.b * r.top + h.c) + i * Fixed(h.a) + j * Fixed(h.b);
  // The start and both steps are truncated to 32.32 separately and then combined as integers,
  // which equals adding the step i times along the row and j times down. Mapping each pixel in
  // floating point would round differently and no longer match.
  const int64_t py = Fixed(h.d * r.left + h.e * r.top + h.f) + i * Fixed(h.d) + j * Fixed(h.e);
  // Shifting right by 32 takes the floor, also for negative positions, and the low 32 bits are
  // then the distance above that floor. Of those bits the top 15 are kept: a half is 2^31, and
  // 2^31 >> 17 = 16384.
  const int64_t x0 = px >> 32, y0 = py >> 32;
  const uint32_t fx = static_cast<uint32_t>(px & 0xFFFFFFFF) >> 17;
  const uint32_t fy = static_cast<uint32_t>(py & 0xFFFFFFFF) >> 17;
  const int64_t bw = r.boundsRight - r.boundsLeft, bh = r.boundsBottom - r.boundsTop;
  auto sample = [&](int64_t x, int64_t y) {
    // Wrapping comes before the box test, so in these modes neither the box nor the fill matters.
    // Adding the size before the second remainder makes negative offsets positive. The bounds must
    // not be empty here, as bw and bh are divisors.
    if (mode == 4 || mode == 5) {
      x = r.boundsLeft + (((x - r.boundsLeft) % bw) + bw) % bw;
      y = r.boundsTop + (((y - r.boundsTop) % bh) + bh) % bh;
      return host.Source(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    // R and B are included on purpose: the last position inside the box also needs its right and
    // lower neighbours. At the canvas edge that neighbour lies beyond the bitmap, and the host
    // decides what it holds.
    if (!boxEmpty && x >= L && x <= R && y >= T && y <= B) {
      return host.Source(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    // Mode 1 takes the pixel at the output position, whichever of the four samples fell outside.
    // Modes not handled above, unknown ones included, get the given fill, so mode 0 is transparent
    // only when the caller passes a clear fill.
    if (mode == 1)
      return host.Source(static_cast<int32_t>(r.left + i), static_cast<int32_t>(r.top + j));
    return fill;
  };
  // The order is upper left, upper right, lower left, lower right, as the weights in
  // ReferenceBilinear expect.
  const Pixel64 s[4] = {sample(x0, y0), sample(x0 + 1, y0), sample(x0, y0 + 1),
                        sample(x0 + 1, y0 + 1)};
  return ReferenceBilinear(s, fx, fy);
}

#if KELV_VECTOR_KERNELS
// A random fetch area with a source box, bounds and fill, read the way Resample reads it.
struct RandomRowSource {
  std::vector<Pixel64> pixels;
  // source.pixels points into the pixels vector of the same object, so the two must live together;
  // a copied RandomRowSource would still point into the original's buffer.
  ResampleSource source;

  RandomRowSource(std::mt19937& random, uint32_t seed) {
    // Both ends are included, and high must not be below low: high = low - 1 would make the
    // divisor 0.
    auto between = [&](int64_t low, int64_t high) {
      return low + static_cast<int64_t>(random() % static_cast<uint32_t>(high - low + 1));
    };
    ResampleSource& s = source;
    s.left = between(-20, 20);
    s.top = between(-20, 20);
    s.width = between(12, 70);
    const int64_t height = between(6, 40);
    pixels = RandomImage(static_cast<size_t>(s.width * height), seed);
    // Opaque and clear runs too, so weight totals from 0 to 1020 all turn up.
    for (Pixel64& p : pixels) {
      if (random() % 3 == 0) p.alpha = random() % 2 ? 65535 : 0;
    }
    s.pixels = pixels.data();
    // The rectangle keeps margin columns and rows free at the right and bottom of the area. With
    // s.left = 0, width 12 and margin 2, right is at most 10, so reading column 10 as a neighbour
    // stays inside. Right may equal left, which gives an empty rectangle.
    auto inside = [&](int64_t margin) {
      const int64_t left = between(s.left, s.left + s.width - 1 - margin);
      const int64_t top = between(s.top, s.top + height - 1 - margin);
      return SourceRect{left, top, between(left, s.left + s.width - margin),
                        between(top, s.top + height - margin)};
    };
    // The fetch area holds the box and the column and row after it.
    s.box = random() % 8 == 0 ? SourceRect{} : inside(2);
    s.bounds = inside(0);
    s.fillMode = static_cast<int32_t>(random() % 7);
    // A wrap mode with empty bounds has no period to wrap by, so the flag stays off and the row is
    // handled like one with a fill.
    s.wrap = (s.fillMode == kFillWrap || s.fillMode == kFillWrapToo) && !s.bounds.empty();
    s.fill = RandomImage(1, seed + 1)[0];
    // This is where a position and its right and lower neighbours can be read without any wrap or
    // fill. Wrapping bounds shrink by one, because the neighbour of the last column is the first
    // column again. The box does not shrink, since the column and row after it are valid to read.
    s.direct =
        s.wrap ? SourceRect{s.bounds.left, s.bounds.top, s.bounds.right - 1, s.bounds.bottom - 1}
               : s.box;
  }
};

TEST(ResampleRow, VectorRowsMatchPerPixelRows) {
  // Rotations and zooms from a quarter to four times, whole and half steps, and steps so
  // large that positions wrap around, over rows of lengths around every vector size.
  std::mt19937 random(77);
  const size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64};
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    for (uint32_t trial = 0; trial < 1000; ++trial) {
      const RandomRowSource row(random, trial);
      const ResampleSource& s = row.source;
      const double angle = (random() % 3600) * M_PI / 1800;
      const double zoom = 0.25 + (random() % 1000) * 0.00375;
      // Steps and positions are unsigned so that adding them may overflow with a defined result; a
      // negative step becomes its two's complement. The zoom is at least 0.25, so a turned step is
      // at most 4 source pixels and Fixed stays in range.
      uint64_t stepX = static_cast<uint64_t>(Fixed(std::cos(angle) / zoom));
      uint64_t stepY = static_cast<uint64_t>(Fixed(std::sin(angle) / zoom));
      // Half of the trials keep the turned step. The others take whole steps, half steps, or
      // arbitrary 64-bit steps whose positions soon overflow.
      switch (random() % 6) {
        case 0:
          stepX = uint64_t{1} << 32, stepY = 0;
          break;
        case 1:
          stepX = uint64_t{1} << 31, stepY = random() % 2 ? uint64_t{1} << 31 : 0;
          break;
        case 2:
          stepX = uint64_t{random()} << 32 | random(), stepY = uint64_t{random()} << 31;
          break;
        default:
          break;
      }
      // Starts about the rectangle read straight, its edges included, or anywhere near
      // the fetch area.
      const SourceRect& near =
          random() % 4 ? s.direct : SourceRect{s.left - 4, s.top - 4, s.left + s.width + 4, 60};
      // The fraction is a multiple of 1/32768, exactly the precision the kernel keeps. The whole
      // part runs from one pixel before the rectangle to one past its exclusive end, so rows begin
      // on both sides of each edge.
      const double fraction = (random() % 32768) / 32768.0;
      const double startX =
          near.left - 1 + fraction + static_cast<double>(random() % (near.right - near.left + 3));
      const double startY =
          near.top - 1 + fraction + static_cast<double>(random() % (near.bottom - near.top + 3));
      const uint64_t x = static_cast<uint64_t>(Fixed(startX));
      const uint64_t y = static_cast<uint64_t>(Fixed(startY));
      // Keeping the pixel at the output position reads the fetch area there.
      const int64_t outY = s.top + static_cast<int64_t>(random() % 6);
      for (size_t length : lengths) {
        const size_t count = std::min<size_t>(length, static_cast<size_t>(s.width));
        GuardedPixels expected(count), actual(count);
        ResampleRow(s, x, y, stepX, stepY, s.left, outY, expected.data(), count);
        ResampleRowVector(s, x, y, stepX, stepY, s.left, outY, actual.data(), count);
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(actual[i], expected[i])
              << "trial " << trial << " length " << count << ": " << i;
        }
        EXPECT_TRUE(actual.GuardsIntact());
      }
    }
  }
  kelv::vector::ChooseTargetForTest(0);
}
#endif

struct RegionCase {
  const char* name;
  double degrees;
  double zoom;  // percent
  int32_t mode;
};

class ResampleAgainstReference : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ResampleAgainstReference, EveryPixelMatches) {
  const RegionCase& c = GetParam();
  FakeCanvas host(40, 30, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  // The visible alpha matters: if the pixel beyond the bitmap were clear, reading it one column
  // too far or not at all could give the same result.
  host.outside = Pixel64{1, 2, 3, 40000};  // the host's choice beyond the bitmap
  // A region at the right edge of the canvas, a part of larger bounds.
  TestRegion region(14, 6, 40, 27);
  region.SetBounds(4, 2, 40, 28);
  const FilterRegion& r = region.region;
  const Pixel64 fill{111, 222, 333, 50000};

  const AffineTransform forward = RotateFilter::Transform(r, c.degrees, c.zoom);
  // The fill is passed in every mode, also in mode 0, where this test therefore expects the fill
  // and not transparency.
  ASSERT_EQ(Resample(&host, &region.region, forward, c.mode, fill), S_OK);
  // The centre is that of the bounds, (22, 15), and not of the smaller region being drawn. These
  // numbers repeat the SetBounds call above and have to change with it. Zoom is a percentage, so
  // 150 becomes 1.5.
  const HandInverse h = RotateZoomInverse(
      (4 + 40) * 0.5, (2 + 28) * 0.5, c.degrees * RotateFilter::kRadiansPerDegree, c.zoom * 0.01);
  int mismatches = 0;
  for (int64_t j = 0; j < region.height(); ++j) {
    for (int64_t i = 0; i < region.width(); ++i) {
      const Pixel64 expected = ReferencePixel(host, r, h, c.mode, fill, i, j);
      const Pixel64& actual = region.pixels()[j * region.width() + i];
      // Only a mismatch raises the counter, and only the first five are printed; the total is
      // checked after the loops.
      if (actual != expected && ++mismatches <= 5) {
        ADD_FAILURE() << c.name << " pixel (" << r.left + i << ", " << r.top + j << "): " << actual
                      << " expected " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_TRUE(region.GuardsIntact());
  // One read of the source, in format 1.
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0].format, 1);
}

TEST(ResampleAgainstReferenceWide, TurnedRowsInStripsMatchEveryPixel) {
  // Wider than a strip of columns, turned a little so each row crosses source rows.
  FakeCanvas host(700, 24, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  TestRegion region(3, 1, 680, 23);
  region.SetBounds(0, 0, 700, 24);
  const FilterRegion& r = region.region;
  const Pixel64 fill{111, 222, 333, 50000};
  // The two signs make the rows climb and descend. At 1.5 degrees and 97% zoom, the 677 columns
  // cross about 677 * sin(1.5) / 0.97 = 18 source rows.
  for (const double degrees : {1.5, -0.75}) {
    const AffineTransform forward = RotateFilter::Transform(r, degrees, 97);
    ASSERT_EQ(Resample(&host, &region.region, forward, kFillColor, fill), S_OK);
    const HandInverse h =
        RotateZoomInverse(350, 12, degrees * RotateFilter::kRadiansPerDegree, 0.97);
    int mismatches = 0;
    for (int64_t j = 0; j < region.height(); ++j) {
      for (int64_t i = 0; i < region.width(); ++i) {
        const Pixel64 expected = ReferencePixel(host, r, h, kFillColor, fill, i, j);
        const Pixel64& actual = region.pixels()[j * region.width() + i];
        if (actual != expected && ++mismatches <= 5) {
          ADD_FAILURE() << degrees << " pixel (" << r.left + i << ", " << r.top + j
                        << "): " << actual << " expected " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
  EXPECT_TRUE(region.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, ResampleAgainstReference,
    ::testing::Values(RegionCase{"identity", 0, 100, 0}, RegionCase{"rotate 30 clear", 30, 100, 0},
                      RegionCase{"rotate 30 zoom 150 keep", 30, 150, 1},
                      RegionCase{"rotate 200 zoom 60 colour", 200, 60, 2},
                      RegionCase{"rotate 75 zoom 250 wrap", 75, 250, 4},
                      RegionCase{"rotate 333.3 zoom 80 wrap too", 333.3, 80, 5},
                      RegionCase{"rotate 12.5 zoom 33 unknown mode", 12.5, 33, 9}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
      // Test names may hold only letters, digits and underscores, so spaces and the dot in 333.3
      // are replaced. Two case names must not become equal this way, as parameterised names have
      // to be unique. The cast is needed because isalnum is undefined for negative char values.
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// ---------------------------------------------------------------------------------
// Fill modes and stepping edge cases
// ---------------------------------------------------------------------------------

struct MoveFixture {
  FakeCanvas host{20, 6, kCanvasInfoQuery};
  TestRegion region{0, 0, 20, 6};
  MoveFixture() { host.FillPattern(PatternAlpha::kElevenSteps); }
  // A positive dx moves the picture to the right, so output x reads source x - dx. The moves used
  // here are whole pixels, which leaves both fractions 0, and each output pixel depends on sample
  // A alone.
  HRESULT Run(double dx, int32_t mode, Pixel64 fill = {0, 0, 0, 0}) {
    return Resample(&host, &region.region, AffineTransform::Translation(dx, 0), mode, fill);
  }
};

TEST(ResampleFill, MoveRightByTenInEachMode) {
  const Pixel64 colour{5, 6, 7, 65535};
  for (int32_t mode : {0, 1, 2, 4}) {
    MoveFixture f;
    ASSERT_EQ(f.Run(10, mode, mode == 2 ? colour : Pixel64{0, 0, 0, 0}), S_OK);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        Pixel64 expected;
        if (x >= 10) {
          expected = f.host.Source(x - 10, y);  // the moved pixels
        } else if (mode == 0) {
          expected = Pixel64{0, 0, 0, 0};  // uncovered: transparent
        } else if (mode == 1) {
          expected = f.host.Source(x, y);  // uncovered: what was there
        } else if (mode == 2) {
          expected = colour;
        } else {
          // The source position x - 10 is negative here and gains the width of 20: x = 3 reads -7,
          // which wraps to 13.
          expected = f.host.Source(x + 10, y);  // wrapped around the bounds
        }
        EXPECT_EQ(f.region.at(x, y), expected) << "mode " << mode << " at " << x << "," << y;
      }
    }
  }
}

TEST(ResampleFill, FetchAreaCoversTheSourceBoxTheRegionAndForWrappingTheBounds) {
  FakeCanvas host(100, 100, kCanvasInfoQuery);
  TestRegion region(40, 40, 50, 45);
  region.SetBounds(30, 35, 70, 60);
  const AffineTransform move = AffineTransform::Translation(-20, -10);  // source 60.., 50..
  ASSERT_EQ(Resample(&host, &region.region, move, kFillClear, {}), S_OK);
  ASSERT_EQ(host.requests.size(), 1u);
  // Source box (60, 50, 70, 55) grown to (60, 50, 72, 57), united with the region.
  EXPECT_EQ(host.requests[0].left, 40);
  EXPECT_EQ(host.requests[0].top, 40);
  EXPECT_EQ(host.requests[0].right, 72);
  EXPECT_EQ(host.requests[0].bottom, 57);
  host.requests.clear();
  ASSERT_EQ(Resample(&host, &region.region, move, kFillWrapToo, {}), S_OK);
  ASSERT_EQ(host.requests.size(), 1u);
  // The bounds (30, 35, 70, 60) now extend the area to the left, top and bottom. The right edge
  // stays at 72, since the grown source box reaches further than the bounds.
  EXPECT_EQ(host.requests[0].left, 30);
  EXPECT_EQ(host.requests[0].top, 35);
  EXPECT_EQ(host.requests[0].right, 72);
  EXPECT_EQ(host.requests[0].bottom, 60);
}

TEST(ResampleFill, ReplaceColourIsTheFillItIsGiven) {
  MoveFixture f;
  const Pixel64 replace{9000, 8000, 7000, 65535};
  ASSERT_EQ(f.Run(-15, kFillReplaceColor, replace), S_OK);
  EXPECT_EQ(f.region.at(0, 0), f.host.Source(15, 0));
  EXPECT_EQ(f.region.at(4, 3), f.host.Source(19, 3));
  // Output x = 5 samples x0 = 20: the box's right edge is still valid (the host's pixel
  // beyond the bitmap, transparent here), so every weight is 0.
  EXPECT_EQ(f.region.at(5, 0), (Pixel64{0, 0, 0, 0}));
  // Output x = 6 samples x0 = 21, past the box's right edge of 20, so from here on the fill is
  // used.
  EXPECT_EQ(f.region.at(6, 0), replace);
  EXPECT_EQ(f.region.at(19, 5), replace);
}

TEST(ResampleFill, FullyTransparentNeighbourhoodGivesZeroEvenWhenWrapping) {
  FakeCanvas host(8, 8, kCanvasInfoQuery);  // all pixels 0
  TestRegion region(0, 0, 8, 8);
  ASSERT_EQ(Resample(&host, &region.region, AffineTransform::Rotation(0.4), kFillWrap, {}), S_OK);
  for (size_t i = 0; i < region.count(); ++i) EXPECT_EQ(region.pixels()[i], (Pixel64{}));
}

TEST(ResampleFill, WrapWithoutBoundsFallsBackToTransparent) {
  MoveFixture f;
  // Empty bounds leave no period for a remainder, so Resample must not divide by their size.
  // Output x = 3 reads source -7 and gets the clear fill, while x = 13 still reads source 3.
  f.region.SetBounds(0, 0, 0, 0);
  ASSERT_EQ(f.Run(10, kFillWrap), S_OK);
  EXPECT_EQ(f.region.at(3, 2), (Pixel64{}));
  EXPECT_EQ(f.region.at(13, 2), f.host.Source(3, 2));
}

TEST(ResampleStepping, NegativePositionsTakeTheFloorAndTheirFraction) {
  // Output x maps to source x - 0.25: at x = 0 the position -0.25 is x0 = -1 with the
  // fraction 0.75 (fx 24576), so only sample B (x = 0) carries weight.
  FakeCanvas host(4, 1, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  TestRegion region(0, 0, 4, 1);
  region.SetBounds(0, 0, 4, 1);
  ASSERT_EQ(Resample(&host, &region.region, AffineTransform::Translation(0.25, 0), kFillClear, {}),
            S_OK);
  const Pixel64 b = host.Source(0, 0);
  const Pixel64 zero{0, 0, 0, 0};
  // Sample A lies at x = -1, outside the box, and is therefore the clear fill. C and D belong to
  // the next row, which has no share because fy is 0.
  const Pixel64 samples[4] = {zero, b, zero, zero};
  const Pixel64 expected = ReferenceBilinear(samples, 24576, 0);
  EXPECT_EQ(region.at(0, 0), expected);
  EXPECT_EQ(region.at(0, 0).alpha, static_cast<uint16_t>((b.alpha * 24576u) >> 15));
}

TEST(ResampleStepping, AccumulatedTruncatedStepsStayJustShortOfWholePixels) {
  // A stretch to 300% steps the source by trunc(2^32 / 3) per column: after three
  // columns the position is 2^32 - 1, still inside pixel 0 with fraction 32767, where
  // exact arithmetic would reach pixel 1 with fraction 0.
  FakeCanvas host(8, 1, kCanvasInfoQuery);
  host.at(0, 0) = Pixel64{100, 100, 100, 65535};
  host.at(1, 0) = Pixel64{200, 200, 200, 30000};
  TestRegion region(0, 0, 6, 1);
  region.SetBounds(0, 0, 8, 1);
  ASSERT_EQ(Resample(&host, &region.region, AffineTransform::Scaling(3, 3), kFillClear, {}), S_OK);
  // wA = 0, wB = 117: the colour is pixel 1's; alpha (65535 + 30000 * 32767) >> 15 =
  // 30001 where pixel 1 itself would give 30000.
  EXPECT_EQ(region.at(3, 0), (Pixel64{200, 200, 200, 30001}));
  EXPECT_EQ(region.at(0, 0), host.at(0, 0));
}

TEST(ResampleFailures, NoInverseMeansNoReadAndAnUntouchedBuffer) {
  MoveFixture f;
  EXPECT_EQ(Resample(&f.host, &f.region.region, AffineTransform::Scaling(0, 1), kFillClear, {}),
            E_FAIL);
  // The inverse has to be computed before the first call to the host, or a failed transform would
  // already have cost a read.
  EXPECT_TRUE(f.host.calls.empty());
  EXPECT_EQ(f.region.at(3, 3), TestRegion::Entry(65535));
}

TEST(ResampleFailures, HostFailuresAreReturned) {
  {
    MoveFixture f;
    f.host.getPixelsResult = E_ACCESSDENIED;
    EXPECT_EQ(f.Run(1, kFillClear), E_ACCESSDENIED);
    EXPECT_EQ(f.region.at(3, 3), TestRegion::Entry(65535));
  }
  {
    MoveFixture f;
    f.host.canvasInfoResult = E_FAIL;
    EXPECT_EQ(f.Run(1, kFillClear), E_FAIL);
    // The canvas size is asked for before any pixels, because the source box is clipped to it;
    // when that query fails, no pixel request may follow.
    EXPECT_EQ(f.host.requests.size(), 0u);
  }
}

TEST(ResampleFailures, EmptyRegionWritesNothing) {
  FakeCanvas host(4, 4, kCanvasInfoQuery);
  // Left equals right, so the region has rows but no columns. This counts as success, and right -
  // 1 is then smaller than left, which the corner arithmetic has to withstand.
  TestRegion region(2, 2, 2, 4);
  EXPECT_EQ(Resample(&host, &region.region, AffineTransform(), kFillClear, {}), S_OK);
  EXPECT_TRUE(region.GuardsIntact());
}

}  // namespace
}  // namespace kelv::test
