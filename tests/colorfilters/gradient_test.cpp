// The gradients' kernels: band interpolation, the linear walk in 14-bit fixed point and
// the elliptical band distance, each against a plain per-pixel reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "colorfilters/elliptical_gradient.h"
#include "colorfilters/gradient_bands.h"
#include "colorfilters/linear_gradient.h"
#include "support/fake_canvas.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

TEST(InterpolateBands, FloorMixOfTheFourChannels) {
  // Blue rises, green and alpha fall and red lies between, so a swapped weight or a skipped alpha
  // would show.
  const Pixel64 a{0, 65535, 1000, 65535}, b{65535, 0, 3000, 0};
  EXPECT_EQ(InterpolateBands(a, b, 0), a);
  EXPECT_EQ(InterpolateBands(a, b, 65535), b);
  // q = 32768: (0 * 32767 + 65535 * 32768) / 65535 = 32768; (1000 * 32767 + 3000 * 32768)
  // / 65535 = 2000.03.
  EXPECT_EQ(InterpolateBands(a, b, 32768), (Pixel64{32768, 32767, 2000, 32767}));
}

TEST(BandPaint, AlphaIsTheBandsTimesTheCoverage) {
  const Pixel64 half{10, 20, 30, 32768};
  EXPECT_EQ(BandPaint(half, 65535), half);
  // 32768 * 65534 / 65535 is just under 32767.5.
  EXPECT_EQ(BandPaint(half, 65534).alpha, 32767);  // floor
  // The colour channels are not scaled, even when the alpha becomes 0.
  EXPECT_EQ(BandPaint(half, 0), (Pixel64{10, 20, 30, 0}));
}

TEST(InitialBandSource, SixteenDistinctSourceValues) {
  std::set<uint16_t> third;
  for (int32_t k = 0; k < kMaxBands; ++k) {
    uint16_t source[4] = {};
    InitialBandSource(k, source);
    EXPECT_EQ(source[0], 32768);
    EXPECT_EQ(source[1], 65535);
    EXPECT_EQ(source[3], 65535);
    // Even k gives k * 4095 and odd k gives (8 + k) * 4095, so k = 1 yields 36855. The cast keeps
    // the low 16 bits, which matters from 17 * 4095 upward.
    EXPECT_EQ(source[2], static_cast<uint16_t>(((8 * k) % 16 + k) * 4095)) << k;
    // The set drops duplicates, so its size proves that wrapping to 16 bits has not made two bands
    // equal.
    third.insert(source[2]);
  }
  EXPECT_EQ(third.size(), 16u);
  uint16_t source[4];
  InitialBandSource(9, source);
  EXPECT_EQ(source[2], 4079);  // 17 * 4095 = 69615, truncated to 16 bits
}

// Fills all kMaxBands entries whatever the count, so a kernel that reads beyond its bands picks up
// a random colour and fails the comparison.
BandTable RandomBands(int32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  BandTable bands;
  bands.count = count;
  for (int32_t k = 0; k < kMaxBands; ++k) {
    bands.colours[k] = Pixel64{static_cast<uint16_t>(random()), static_cast<uint16_t>(random()),
                               static_cast<uint16_t>(random()), static_cast<uint16_t>(random())};
  }
  // A position exactly at the end of the range has k = count - 1 and still looks up colours[k +
  // 1]. The copy makes that entry valid, and its weight is 0 there. With 16 bands it is written to
  // index 16, so the array needs one entry more than kMaxBands.
  bands.colours[count] = bands.colours[count - 1];
  return bands;
}

void SetCoverage(TestRegion& region, uint32_t seed) {
  std::mt19937 random(seed);
  for (size_t i = 0; i < region.count(); ++i) {
    const uint32_t r = random() % 4;
    // About a quarter of the pixels get coverage 0, a quarter full coverage and the rest a random
    // value, so the special cases at both ends occur often.
    region.pixels()[i].alpha = r == 0 ? 0 : (r == 1 ? 65535 : static_cast<uint16_t>(random()));
  }
}

TEST(LinearSteps, AngleZeroRunsDownTheBounds) {
  TestRegion region(0, 0, 100, 100);
  // Two bands, angle 0 and scaling 0: the sine is 0, so the position changes only from row to row.
  const LinearSteps steps = ComputeLinearSteps(region.region, 2, 0.0, 0.0, LinearStretch{});
  EXPECT_EQ(steps.column, 0);
  EXPECT_EQ(steps.row, 253);  // trunc(1.55 * (1 / 100) * 16384) = trunc(253.95)
  // Each step from one band to the next spans 16384 units, so the range ends at (bands - 1) *
  // 16384.
  EXPECT_EQ(steps.end, 16384);
  // The start is chosen so that the centre of the bounds falls on the middle of the range: 8192 -
  // 12650 = -4458 at the top, and 8192 again at row 50.
  EXPECT_EQ(static_cast<int64_t>(steps.start), 8192 - 253 * 50);
}

TEST(LinearSteps, StartIsTakenAtTheRegionsCorner) {
  // A region in the lower right of its bounds, at 90 degrees: the walk runs along x.
  TestRegion region(30, 40, 60, 50);
  // The bounds are 50 wide and 70 high; the shorter side, 50, sets the band width, and the integer
  // centre is (35, 55).
  region.SetBounds(10, 20, 60, 90);
  const LinearSteps steps = ComputeLinearSteps(region.region, 4, 90.0, 0.5, LinearStretch{});
  // Scaling 0.5 lowers the factor from 1.55 to 0.8. The column step is then 0.8 * 3 / 50 * 16384 =
  // 786.4, truncated to 786, and the start is 24576 - 5 * 786 = 20646.
  const double o = 0.5 * 1.5 + 0.05;
  const double theta = 90.0 * 0.0174532925;
  EXPECT_EQ(steps.column, static_cast<int64_t>(o * (3 * std::sin(theta) / 50) * 16384));
  EXPECT_EQ(steps.row, static_cast<int64_t>(o * (3 * std::cos(theta) / 50) * 16384));
  EXPECT_EQ(static_cast<int64_t>(steps.start),
            3 * 16384 / 2 - steps.row * (55 - 40) - (35 - 30) * steps.column);
}

TEST(LinearSteps, EmptyBoundsDoNotDivideByZeroIntoUndefinedSteps) {
  TestRegion region(0, 0, 4, 4);
  // The bounds have width 0, so the divisor is 0. Converting the resulting NaN or infinity
  // straight to an integer would be undefined, hence the fixed results expected below.
  region.SetBounds(0, 0, 0, 4);
  const LinearSteps steps = ComputeLinearSteps(region.region, 2, 0.0, 0.0, LinearStretch{});
  EXPECT_EQ(steps.column, 0);                                 // 0 / 0
  EXPECT_EQ(steps.row, std::numeric_limits<int32_t>::max());  // 1 / 0
}

// The documented walk for pixel (i, j), with steps computed here from the formula.
Pixel64 ReferenceLinear(const FilterRegion& r, const BandTable& bands, double angle, double scaling,
                        int64_t i, int64_t j, Pixel64 entry) {
  // The factor runs from 1.55 at scaling 0 down to 0.05 at scaling 1; the small remainder keeps
  // the steps from vanishing.
  const double o = (1 - scaling) * 1.5 + 0.05;
  const double theta = angle * 0.0174532925;
  const double bm = std::min(r.boundsRight - r.boundsLeft, r.boundsBottom - r.boundsTop);
  const int64_t a = bands.count - 1;
  // The steps are truncated toward zero once, and the walk then adds these integers. Computing
  // each position from the real angle instead would drift away from the kernel's result.
  const int64_t d = static_cast<int64_t>(o * (a * std::sin(theta) / bm) * 16384);
  const int64_t e = static_cast<int64_t>(o * (a * std::cos(theta) / bm) * 16384);
  const int64_t u = a * 16384;
  // The centre is halved in integers: bounds from 5 to 60 give 32, not 32.5. The subtraction turns
  // the middle of the range at the centre into the position of the region's first pixel.
  const int64_t g0 = u / 2 - e * ((r.boundsTop + r.boundsBottom) / 2 - r.top) -
                     ((r.boundsLeft + r.boundsRight) / 2 - r.left) * d;
  const int64_t g = g0 + j * e + i * d;
  const uint32_t m = entry.alpha;
  auto paint = [m](Pixel64 c) {
    return Pixel64{c.blue, c.green, c.red, static_cast<uint16_t>(c.alpha * m / 65535)};
  };
  // The two end tests come before the coverage test on purpose: beyond the range even an uncovered
  // pixel receives the end colour with alpha 0, while inside the range it keeps its entry value.
  if (g < 0) return paint(bands.colours[0]);
  if (g > u) return paint(bands.colours[bands.count - 1]);
  if (m == 0) return entry;
  const int64_t k = g >> 14;
  // The upper bits select the band and the lower 14 are the fraction, shifted to a 16-bit weight.
  // The largest weight is 16383 * 4 = 65532, so the next band's colour is reached only by moving
  // on to the next k.
  const uint32_t q = static_cast<uint32_t>(g & 0x3FFF) << 2;
  const Pixel64 lo = bands.colours[k];
  const Pixel64 hi = k + 1 < bands.count ? bands.colours[k + 1] : lo;  // weight 0 at the end
  auto mix = [q](uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x * (65535 - q) + y * q) / 65535);
  };
  // The bands are mixed first and the alpha is multiplied by the coverage afterwards. Each step
  // rounds down on its own, so merging them could change the alpha by one.
  return paint(Pixel64{mix(lo.blue, hi.blue), mix(lo.green, hi.green), mix(lo.red, hi.red),
                       mix(lo.alpha, hi.alpha)});
}

TEST(PaintLinearGradient, MatchesTheReferenceAtSeveralAngles) {
  // The last angle is ten full turns plus 45 degrees, so angles past 360 are covered as well.
  for (double angle : {0.0, 37.0, 90.0, 180.0, 263.5, 3600.0 + 45.0}) {
    for (int32_t count : {2, 5, 16}) {
      TestRegion region(12, 7, 52, 38);
      region.SetBounds(5, 3, 60, 45);
      SetCoverage(region, static_cast<uint32_t>(angle * 10 + count));
      // Painting overwrites the alpha that holds the coverage, so the reference needs the pixels
      // as they were before.
      const std::vector<Pixel64> entry(region.pixels(), region.pixels() + region.count());
      const BandTable bands = RandomBands(count, count * 31);
      // Five bands run with narrower transitions, so a scaling other than 0 is compared at each
      // angle too.
      const double scaling = count == 5 ? 0.3 : 0.0;
      PaintLinearGradient(
          region.region, bands,
          ComputeLinearSteps(region.region, count, angle, scaling, LinearStretch{}));
      int mismatches = 0;
      for (int64_t j = 0; j < region.height(); ++j) {
        for (int64_t i = 0; i < region.width(); ++i) {
          const size_t index = j * region.width() + i;
          const Pixel64 expected =
              ReferenceLinear(region.region, bands, angle, scaling, i, j, entry[index]);
          // All mismatches are counted but only the first three are printed, which keeps a wrong
          // step from flooding the log.
          if (region.pixels()[index] != expected && ++mismatches <= 3) {
            ADD_FAILURE() << "angle " << angle << " bands " << count << " pixel " << i << "," << j
                          << ": " << region.pixels()[index] << " expected " << expected;
          }
        }
      }
      EXPECT_EQ(mismatches, 0);
      EXPECT_TRUE(region.GuardsIntact());
    }
  }
}

TEST(PaintLinearGradient, BlackToWhiteDownASquareWithGreyInTheMiddle) {
  TestRegion region(0, 0, 100, 100);
  BandTable bands;
  bands.count = 2;
  bands.colours[0] = Pixel64{0, 0, 0, 65535};
  bands.colours[1] = Pixel64{65535, 65535, 65535, 65535};
  bands.colours[2] = bands.colours[1];
  PaintLinearGradient(region.region, bands,
                      ComputeLinearSteps(region.region, 2, 0.0, 0.0, LinearStretch{}));
  // G = 8192 - 253 * 50 + 253 y: mid grey at y = 50, the ends clamp before 18 and from 83.
  EXPECT_EQ(region.at(37, 50), (Pixel64{32768, 32768, 32768, 65535}));
  // G is -4458 + 17 * 253 = -157 here and 96 one row further down, so row 17 is the last one held
  // at the first colour.
  EXPECT_EQ(region.at(0, 17), bands.colours[0]);
  // Row 82 gives 16288, still inside the range, and row 83 gives 16541, past the end at 16384.
  EXPECT_EQ(region.at(99, 83), bands.colours[1]);
  EXPECT_EQ(region.at(5, 0), bands.colours[0]);
  EXPECT_EQ(region.at(5, 99), bands.colours[1]);
  // One column is like every other at angle 0.
  for (int32_t y = 0; y < 100; ++y) EXPECT_EQ(region.at(0, y), region.at(71, y)) << y;
}

TEST(PaintLinearGradient, CoverageZeroGetsTheEndColourOnlyBeyondTheRange) {
  TestRegion region(0, 0, 1, 100, 0);
  BandTable bands;
  bands.colours[0] = Pixel64{1, 2, 3, 65535};
  bands.colours[1] = bands.colours[2] = Pixel64{4, 5, 6, 65535};
  PaintLinearGradient(region.region, bands,
                      ComputeLinearSteps(region.region, 2, 0.0, 0.0, LinearStretch{}));
  // G is -4458 in row 0 and 20589 in row 99, both outside 0 to 16384, so the colour is written
  // although the coverage makes its alpha 0.
  EXPECT_EQ(region.at(0, 0), (Pixel64{1, 2, 3, 0}));
  EXPECT_EQ(region.at(0, 99), (Pixel64{4, 5, 6, 0}));
  EXPECT_EQ(region.at(0, 50), TestRegion::Entry(0));  // inside the range: untouched
}

// The walk's start and positions can pass 64 bits; the reference here uses the
// compiler's 128-bit integers.
using Wide = __int128;

// Joins the two 64-bit halves. The high half is shifted as an unsigned value so that negative
// numbers keep their bit pattern, and the outer cast turns the result back into a signed one.
Wide AsWide(const WidePosition& w) {
  return static_cast<Wide>(static_cast<unsigned __int128>(static_cast<uint64_t>(w.high())) << 64 |
                           w.low());
}

TEST(WidePosition, ProductsSumsAndDifferencesAreExact) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t values[] = {
      0,    1,    -1,       2147483647,        -2147483648LL,  4294967295LL, -4294967296LL,
      kMax, kMin, kMin + 1, 123456789012345LL, -987654321098LL};
  // Every value is paired with every other and with itself, which brings together all sign
  // combinations and the largest product, kMin * kMin = 2^126; that still fits the signed 128-bit
  // reference.
  for (int64_t a : values) {
    for (int64_t b : values) {
      const Wide product = Wide{a} * b;
      EXPECT_EQ(AsWide(WidePosition::Product(a, b)), product) << a << " * " << b;
      WidePosition sum = WidePosition::Product(a, b);
      sum += b;
      EXPECT_EQ(AsWide(sum), product + b) << a << " * " << b << " + " << b;
      WidePosition difference = WidePosition(a);
      difference -= WidePosition::Product(a, b);
      EXPECT_EQ(AsWide(difference), Wide{a} - product) << a << " - " << a << " * " << b;
      // The two tests used to place a pixel must hold for differences far beyond 64 bits, where
      // looking at the low half alone would give a wrong answer.
      EXPECT_EQ(difference.IsNegative(), Wide{a} - product < 0);
      EXPECT_EQ(difference.IsAbove(16384), Wide{a} - product > 16384);
    }
  }
}

// Regions at the far corners of the coordinate range with empty bounds at the other
// end: the steps are the 32-bit limits (a division by 0) and the distances to the bounds'
// centre are near 2^32, so G0 can pass 2^64, or come back to the range from two products
// near 2^63 of opposite signs.
TEST(PaintLinearGradient, ExtremeStepsMatchAWideReference) {
  constexpr int32_t kLo = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHi = std::numeric_limits<int32_t>::max();
  // Each case places region and bounds at opposite ends of the coordinates. The angle picks the
  // signs of the two steps, and with them whether the two products add up or nearly cancel.
  struct Case {
    int32_t left, top;  // an 8 x 8 region from here
    int32_t boundsX, boundsY;
    double angle;
    bool reachesTheRange;  // some pixel lies inside the band range
  };
  const Case cases[] = {
      {kLo, kLo, kHi, kHi, 135.0, true},          // G0 = U/2 + 2^32 - 1; pixels i = j - 2
      {kLo, kLo, kHi, kHi, 45.0, false},          // G0 near -2^64
      {kLo, kLo, kHi, kHi, 225.0, false},         // G0 near +2^64
      {kHi - 8, kHi - 8, kLo, kLo, 315.0, true},  // G0 = U/2 - 2^32 + 9
      {kLo, kHi - 8, kHi, kLo, 90.0, true},       // G0 = U/2 - 8 (2^31 - 1); i + j = 8
      {kLo, kLo, kHi, kHi, 0.0, false},           // G0 near -2^63
  };
  for (const Case& c : cases) {
    TestRegion region(c.left, c.top, c.left + 8, c.top + 8);
    // Bounds with equal edges have no extent, so both steps divide by 0 unless their sine or
    // cosine is 0 as well.
    region.SetBounds(c.boundsX, c.boundsY, c.boundsX, c.boundsY);
    SetCoverage(region, 7);
    const std::vector<Pixel64> entry(region.pixels(), region.pixels() + region.count());
    const BandTable bands = RandomBands(3, 11);
    // At 135 degrees the column step is 2^31 - 1 and the row step -2^31, so their sum is -1 and
    // the two products nearly cancel. With U = 32768, a pixel with i = j - 2 lands on 16383 - i,
    // inside the range.
    const LinearSteps steps = ComputeLinearSteps(region.region, 3, c.angle, 0.0, LinearStretch{});
    const FilterRegion& r = region.region;
    // The bounds are summed in 64 bits and the factors widened before multiplying, so the
    // reference cannot overflow where 64-bit arithmetic would.
    const Wide g0 = Wide{steps.end / 2} -
                    Wide{steps.row} * ((int64_t{r.boundsTop} + r.boundsBottom) / 2 - r.top) -
                    Wide{(int64_t{r.boundsLeft} + r.boundsRight) / 2 - r.left} * steps.column;
    EXPECT_EQ(AsWide(steps.start), g0) << "angle " << c.angle;
    PaintLinearGradient(region.region, bands, steps);
    int inside = 0;
    for (int32_t j = 0; j < 8; ++j) {
      for (int32_t i = 0; i < 8; ++i) {
        const Wide g = g0 + Wide{j} * steps.row + Wide{i} * steps.column;
        const Pixel64 in = entry[j * 8 + i];
        const uint32_t m = in.alpha;
        Pixel64 expected = in;
        if (g < 0) {
          expected = BandPaint(bands.colours[0], m);
        } else if (g > steps.end) {
          expected = BandPaint(bands.colours[2], m);
        } else {
          // Counted before the coverage is looked at, so an uncovered pixel still shows that the
          // case reached the range.
          ++inside;
          // Narrowing to 64 bits loses nothing here, because the branches above have already
          // limited g to 0 through steps.end.
          const int64_t k = static_cast<int64_t>(g) >> 14;
          const uint32_t q = static_cast<uint32_t>(static_cast<int64_t>(g) & 0x3FFF) << 2;
          if (m != 0) {
            expected = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
          }
        }
        EXPECT_EQ(region.local(i, j), expected)
            << "angle " << c.angle << " pixel " << i << "," << j;
      }
    }
    // Checks the test data itself: a case meant to come back into the range must do so, and the
    // others must stay outside, or the comparison above would prove less than intended.
    EXPECT_EQ(inside > 0, c.reachesTheRange) << "angle " << c.angle;
    EXPECT_TRUE(region.GuardsIntact());
  }
}

TEST(ComputeEllipse, CentreAndScaleFromTheBoundsAndOffsets) {
  TestRegion region(0, 0, 20, 30);
  // The bounds measure 21 x 31, and the half sizes are rounded down to 10 and 15.
  region.SetBounds(4, 2, 25, 33);  // gx = 10, gy = 15
  const EllipseGeometry e =
      ComputeEllipse(region.region, 3, 0.25, 1.0, -1.0, 1.0, EllipticalStretch{});
  EXPECT_DOUBLE_EQ(e.cx, 4.0);  // X offset -1: the left edge
  EXPECT_DOUBLE_EQ(e.cy, 2.0);  // Y offset +1: the top edge
  // Two steps between three bands, divided by the smaller half size.
  const double c = 2.0 / 10.0;
  // The stretch goes from 1.8 at scaling 0 down to 0.4 at scaling 1. Scaling 0.25 gives 0.4 + 1.05
  // = 1.45, so fx is 0.29, while fy at scaling 1 is 0.08.
  EXPECT_DOUBLE_EQ(e.fx, c * (0.4 + 1.4 * 0.75));
  EXPECT_DOUBLE_EQ(e.fy, c * 0.4);
}

TEST(PaintEllipticalGradient, CentreIsBandZeroAndTheEdgeTheLastBand) {
  TestRegion region(0, 0, 20, 20);
  BandTable bands;
  bands.count = 3;
  bands.colours[0] = Pixel64{100, 200, 300, 65535};
  bands.colours[1] = Pixel64{1000, 2000, 3000, 65535};
  bands.colours[2] = bands.colours[3] = Pixel64{60000, 50000, 40000, 32768};
  const EllipseGeometry e = ComputeEllipse(region.region, 3, 0, 0, 0, 0, EllipticalStretch{});
  ASSERT_DOUBLE_EQ(e.fx, 0.36);  // 2 / 10 * 1.8
  // Has to be set before painting, since the kernel reads its coverage from this alpha.
  region.at(3, 3).alpha = 0;
  PaintEllipticalGradient(region.region, bands, e);
  EXPECT_EQ(region.at(10, 10), bands.colours[0]);
  // 5 pixels right: J = 1.8, band 1 to 2 at q = trunc(0.8 * 65535), 52428 give or take
  // the rounding of the reals.
  const double j = std::sqrt(25.0 * (e.fx * e.fx));
  // 0.8 * 65535 is exactly 52428, so the tiniest rounding error decides between 52427 and 52428.
  // The weight is therefore recomputed from the same reals instead of being written as a constant.
  const uint32_t q = static_cast<uint32_t>((j - 1) * 65535.0);
  EXPECT_NEAR(q, 52428, 1);
  EXPECT_EQ(region.at(15, 10), InterpolateBands(bands.colours[1], bands.colours[2], q));
  // Past (n - 1) / fx = 5.56 pixels: the last band, alpha 32768 at full coverage.
  EXPECT_EQ(region.at(16, 10), bands.colours[2]);
  EXPECT_EQ(region.at(3, 3), TestRegion::Entry(0));  // coverage 0: untouched
  EXPECT_TRUE(region.GuardsIntact());
}

TEST(PaintEllipticalGradient, MatchesTheReference) {
  TestRegion region(3, 5, 41, 29);
  region.SetBounds(0, 0, 44, 36);
  SetCoverage(region, 5);
  const std::vector<Pixel64> entry(region.pixels(), region.pixels() + region.count());
  const BandTable bands = RandomBands(4, 99);
  // Minimum for x and y, then maximum for x and y, as the formulas for fx and fy below use them.
  const EllipticalStretch stretch{0.5, 0.3, 2.5, 1.1};
  PaintEllipticalGradient(region.region, bands,
                          ComputeEllipse(region.region, 4, 0.2, 0.7, -0.3, 0.5, stretch));
  // The formula, evaluated in the order the reals are documented.
  const double cx = 22 * (-0.3 + 1.0) + 0, cy = (1.0 - 0.5) * 18 + 0;
  // Four bands give three steps, and 18 is the smaller of the half sizes 22 and 18.
  const double c = 3.0 / 18.0;
  // Numerically fx = (0.5 + 2 * 0.8) / 6 = 0.35, and fy = (0.3 + 0.8 * 0.3) / 6 = 0.09.
  const double fx = c * (0.5 + (2.5 - 0.5) * (1.0 - 0.2));
  const double fy = c * (0.3 + (1.1 - 0.3) * (1.0 - 0.7));
  for (int64_t j = 0; j < region.height(); ++j) {
    for (int64_t i = 0; i < region.width(); ++i) {
      const Pixel64 in = entry[j * region.width() + i];
      // Distances use absolute coordinates, so the region's corner (3, 5) is added to the loop
      // indices.
      const double dx = (3 + i) - cx, dy = (5 + j) - cy;
      // The grouping of the factors is part of the expectation: multiplying reals in another order
      // can round differently and shift a truncated weight by one.
      const double jd = std::sqrt(dx * dx * (fx * fx) + dy * dy * (fy * fy));
      Pixel64 expected = in;
      if (in.alpha != 0) {
        Pixel64 colour;
        // A distance of exactly 3 does not count as beyond: it takes k = 3 with weight 0 and reads
        // the copied entry colours[4].
        if (jd > 3) {
          colour = bands.colours[3];
        } else {
          const int k = static_cast<int>(jd);
          colour = InterpolateBands(bands.colours[k], bands.colours[k + 1],
                                    static_cast<uint32_t>((jd - k) * 65535));
        }
        expected = BandPaint(colour, in.alpha);
      }
      EXPECT_EQ(region.pixels()[j * region.width() + i], expected) << i << "," << j;
    }
  }
}

TEST(PaintEllipticalGradient, TooSmallBoundsPaintTheLastBandInsteadOfNotANumber) {
  TestRegion region(0, 0, 3, 3);
  region.SetBounds(1, 1, 2, 2);  // gx = gy = 0: C is infinite
  BandTable bands;
  bands.colours[0] = Pixel64{1, 1, 1, 65535};
  bands.colours[1] = bands.colours[2] = Pixel64{9, 9, 9, 65535};
  // The centre is (1, 1). That pixel computes 0 times infinity, which is NaN, and the others get
  // an infinite distance. NaN fails every ordered comparison, so a plain test for "greater than
  // the last band" would miss it.
  PaintEllipticalGradient(region.region, bands,
                          ComputeEllipse(region.region, 2, 0, 0, 0, 0, EllipticalStretch{}));
  for (size_t i = 0; i < region.count(); ++i) {
    EXPECT_EQ(region.pixels()[i], bands.colours[1]) << i;
  }
}

#if KELV_VECTOR_KERNELS
// Random regions (widths around the vector lengths, coverage 0 to full), band counts and
// settings, the extreme corners of the coordinate range and bounds too small for any
// band included; each painted by both kernels from the same entry pixels.
template <class Paint, class PaintVector>
void ExpectVectorPaintsAlike(const char* what, Paint paint, PaintVector paintVector) {
  // The generator is seeded once, outside the loop over targets, so a run is repeatable while each
  // target gets its own series of regions.
  std::mt19937 random(303);
  constexpr int32_t kLo = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHi = std::numeric_limits<int32_t>::max();
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(std::string(what) + " " + kelv::vector::TargetName(target));
    for (uint32_t trial = 0; trial < 300; ++trial) {
      const int32_t width = 1 + static_cast<int32_t>(random() % 40);
      const int32_t height = 1 + static_cast<int32_t>(random() % 6);
      int32_t left = static_cast<int32_t>(random() % 200) - 100;
      int32_t top = static_cast<int32_t>(random() % 200) - 100;
      // Six of the 300 trials sit in a far corner. Subtracting the width first keeps left + width
      // at kHi instead of overflowing.
      if (trial % 50 == 7) left = kHi - width, top = kLo;
      TestRegion region(left, top, left + width, top + height);
      // Bounds about the region, held to the coordinate range.
      auto held = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, kLo, kHi)); };
      // Every fortieth trial has bounds one pixel wide, whose half size rounds down to 0 and makes
      // the ellipse factors infinite.
      const int64_t bw = trial % 40 == 3 ? 1 : 1 + random() % 300;
      const int64_t bh = 1 + random() % 300;
      const int32_t bl = held(int64_t{left} - random() % 150);
      const int32_t bt = held(int64_t{top} - random() % 150);
      // bw and bh are 64-bit, so the sums cannot overflow before they are clamped.
      const int32_t br = held(bl + bw), bb = held(bt + bh);
      region.SetBounds(bl, bt, br, bb);
      SetCoverage(region, trial);
      const std::vector<Pixel64> entry(region.pixels(), region.pixels() + region.count());
      // Between 2 and 16 bands, so there is always at least one step and the table can also be
      // full.
      const int32_t count = 2 + static_cast<int32_t>(random() % 15);
      const BandTable bands = RandomBands(count, trial + 5);
      TestRegion expected(left, top, left + width, top + height);
      expected.SetBounds(bl, bt, br, bb);
      std::copy(entry.begin(), entry.end(), expected.pixels());
      // Drawn once and handed to both kernels, which derive identical parameters from it because
      // the two regions share position and bounds.
      const uint32_t setting = random();
      paint(expected.region, bands, count, setting);
      paintVector(region.region, bands, count, setting);
      for (size_t i = 0; i < region.count(); ++i) {
        ASSERT_EQ(region.pixels()[i], expected.pixels()[i]) << "trial " << trial << ": " << i;
      }
      EXPECT_TRUE(region.GuardsIntact());
    }
  }
  // Undoes the choice made in the loop, so that later tests do not run with the last target.
  kelv::vector::ChooseTargetForTest(0);
}

TEST(PaintLinearGradient, VectorKernelMatchesPerPixelKernel) {
  // Angles in tenths of a degree; scaling from 0 (the widest bands) to 1.
  auto steps = [](const FilterRegion& r, int32_t count, uint32_t setting) {
    // One random number supplies both settings: the angle runs from 0 to 359.9, and the scaling
    // comes from the bits above the lowest 12.
    return ComputeLinearSteps(r, count, (setting % 3600) * 0.1, (setting >> 12) % 101 * 0.01,
                              LinearStretch{});
  };
  ExpectVectorPaintsAlike(
      "linear",
      [&](FilterRegion& r, const BandTable& bands, int32_t count, uint32_t setting) {
        PaintLinearGradient(r, bands, steps(r, count, setting));
      },
      [&](FilterRegion& r, const BandTable& bands, int32_t count, uint32_t setting) {
        PaintLinearGradientVector(r, bands, steps(r, count, setting));
      });
}

TEST(PaintEllipticalGradient, VectorKernelMatchesPerPixelKernel) {
  auto ellipse = [](const FilterRegion& r, int32_t count, uint32_t setting) {
    // The four settings start at different bytes of the same number; the scalings run from 0 to 1
    // and the offsets below from -1 to 1, each in steps of 0.01.
    const double xScaling = (setting % 101) * 0.01, yScaling = (setting >> 8) % 101 * 0.01;
    const double xOffset = ((setting >> 16) % 201) * 0.01 - 1;
    const double yOffset = ((setting >> 24) % 201) * 0.01 - 1;
    return ComputeEllipse(r, count, xScaling, yScaling, xOffset, yOffset,
                          EllipticalStretch{0.5, 0.3, 2.5, 1.1});
  };
  ExpectVectorPaintsAlike(
      "elliptical",
      [&](FilterRegion& r, const BandTable& bands, int32_t count, uint32_t setting) {
        PaintEllipticalGradient(r, bands, ellipse(r, count, setting));
      },
      [&](FilterRegion& r, const BandTable& bands, int32_t count, uint32_t setting) {
        PaintEllipticalGradientVector(r, bands, ellipse(r, count, setting));
      });
}
#endif

}  // namespace
}  // namespace kelv::test
