// Solid color kernels: opaque fill, alternate paint over the coverage, and compositing a
// partly transparent colour over the source.
#include "colorfilters/solid_color.h"

#include <gtest/gtest.h>

#include "tests/colorfilters/pixel_test_support.h"

namespace kelv::test {
namespace {

// The compositing rule, one pixel at a time.
Pixel64 ReferenceComposite(Pixel64 s, Pixel64 p, Pixel64 c) {
  uint32_t a = c.alpha, b = s.alpha;
  // Combined opacity is a + b - a * b on a 65535 scale. The product is at most 65535 * 65535 =
  // 4,294,836,225, which still fits in 32 bits. With a = 32768 and b = 65535, u = 65535 + 32768 -
  // 32768 = 65535.
  uint32_t u = (b + a - (a * b / 65535)) & 0xFFFF;
  // This returns the pixel with its coverage unscaled and also keeps the division below from
  // dividing by zero.
  if (u == 0) return p;
  // The colour's share of the mix. u is at least a, so d cannot exceed 65535 and e cannot wrap
  // below zero.
  uint32_t d = (a * 65535 / u) & 0xFFFF;
  uint32_t e = 65535 - d;
  Pixel64 out;
  // Because d + e = 65535, the sum of both products also fits in 32 bits. It is divided once, so
  // the fraction is dropped once, not per term.
  out.blue = static_cast<uint16_t>((s.blue * e + c.blue * d) / 65535);
  out.green = static_cast<uint16_t>((s.green * e + c.green * d) / 65535);
  out.red = static_cast<uint16_t>((s.red * e + c.red * d) / 65535);
  // The new coverage is the old one scaled by the colour's alpha; the source's opacity plays no
  // part in it.
  out.alpha = static_cast<uint16_t>(p.alpha * a / 65535);
  return out;
}

TEST(SolidColorKernel, OpaqueFillWritesColourEverywhereAndKeepsCoverage) {
  std::vector<Pixel64> in = RandomImage(37, 1);
  // A pixel without coverage must be filled too, unlike in PaintCovered.
  in[3].alpha = 0;
  GuardedPixels out(in);
  const Pixel64 c{10, 20, 30, 65535};
  FillColorChannels(out.data(), out.size(), c);
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(out[i], (Pixel64{10, 20, 30, in[i].alpha})) << i;
  }
  EXPECT_TRUE(out.GuardsIntact());
}

struct PaintCase {
  uint16_t colourAlpha;
  uint16_t coverage;
  Pixel64 expected;
};

TEST(SolidColorKernel, AlternatePaintScalesCoverageByColourAlpha) {
  const Pixel64 c{100, 200, 300, 0};
  // Zero coverage leaves the whole pixel alone. That differs from coverage 1 below, where the
  // colour is written although the scaled coverage rounds to 0, and from colour alpha 0, which
  // still writes the colour.
  const Pixel64 untouched{1, 2, 3, 0};
  const PaintCase cases[] = {
      {32768, 65535, {100, 200, 300, 32768}}, {32768, 0, untouched},
      {32768, 1, {100, 200, 300, 0}},  // 32768 * 1 / 65535 rounds down to 0
      {65534, 65535, {100, 200, 300, 65534}}, {0, 40000, {100, 200, 300, 0}},
      {1000, 30000, {100, 200, 300, 457}},  // 30,000,000 / 65535 = 457.77
  };
  for (const PaintCase& test : cases) {
    Pixel64 colour = c;
    colour.alpha = test.colourAlpha;
    GuardedPixels out(1);
    out[0] = Pixel64{1, 2, 3, test.coverage};
    PaintCovered(out.data(), 1, colour);
    EXPECT_EQ(out[0], test.expected) << test.colourAlpha << " over " << test.coverage;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

struct CompositeCase {
  Pixel64 source;
  uint16_t coverage;
  Pixel64 colour;
  Pixel64 expected;
};

TEST(SolidColorKernel, CompositeCasesWorkedByHand) {
  // In the third case red is (1001 * 32767 + 2000 * 32768) / 65535 = 1500.5, cut to 1500. In the
  // second the coverage is 40000 * 32768 / 65535 = 20000.3, cut to 20000.
  const CompositeCase cases[] = {
      // Over a transparent source: u = a, d = 65535, the paint colour exactly.
      {{500, 600, 700, 0}, 65535, {1000, 2000, 3000, 32768}, {1000, 2000, 3000, 32768}},
      {{500, 600, 700, 0}, 40000, {1000, 2000, 3000, 32768}, {1000, 2000, 3000, 20000}},
      // Over an opaque source: u = 65535, d = 32768, the even mix rounded down.
      {{0, 65535, 1001, 65535}, 65535, {65535, 0, 2000, 32768}, {32768, 32767, 1500, 32768}},
      // Coverage 0 is composited too; its alpha stays 0.
      {{0, 0, 0, 65535}, 0, {65535, 65535, 65535, 32768}, {32768, 32768, 32768, 0}},
  };
  for (const CompositeCase& test : cases) {
    GuardedPixels out(1);
    // The 7s must not show up in a result: the old colour of the pixel takes no part in the mix.
    out[0] = Pixel64{7, 7, 7, test.coverage};
    CompositeOverSource(&test.source, out.data(), 1, test.colour);
    EXPECT_EQ(out[0], test.expected);
    // Holding the reference to the hand-worked values as well gives the random-image test below a
    // checked yardstick.
    EXPECT_EQ(out[0],
              ReferenceComposite(test.source, Pixel64{7, 7, 7, test.coverage}, test.colour));
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(SolidColorKernel, CompositeLeavesPixelWhenCombinedOpacityIsZero) {
  // A transparent colour over a transparent source: u = 0, the pixel stays as it is.
  const Pixel64 source{9, 9, 9, 0};
  GuardedPixels out(1);
  // Coverage 4 tells the early exit apart from ordinary compositing, which would give 4 * 0 /
  // 65535 = 0.
  out[0] = Pixel64{1, 2, 3, 4};
  CompositeOverSource(&source, out.data(), 1, Pixel64{50, 50, 50, 0});
  EXPECT_EQ(out[0], (Pixel64{1, 2, 3, 4}));
}

TEST(SolidColorKernel, CompositeMatchesReferenceOnRandomImage) {
  const std::vector<Pixel64> source = RandomImage(2000, 2);
  const std::vector<Pixel64> region = RandomImage(2000, 3);
  // The alphas reach from 1 to 65534, just inside both ends, where rounding matters most.
  for (uint16_t alpha : {1, 2, 100, 32767, 32768, 65534}) {
    const Pixel64 c{12345, 54321, 777, alpha};
    GuardedPixels out(region);
    CompositeOverSource(source.data(), out.data(), out.size(), c);
    for (size_t i = 0; i < region.size(); ++i) {
      ASSERT_EQ(out[i], ReferenceComposite(source[i], region[i], c)) << i << " alpha " << alpha;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace kelv::test
