// Fade kernels: toward transparency, or toward a colour, blended by the coverage.
#include "colorfilters/fade.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/colorfilters/pixel_test_support.h"

namespace kelv::test {
namespace {

TEST(FadeKeep, TruncatesTheKeptShare) {
  EXPECT_EQ(FadeKeep(0.0), 65535u);
  EXPECT_EQ(FadeKeep(1.0), 0u);
  EXPECT_EQ(FadeKeep(0.5), 32767u);   // 32767.5
  EXPECT_EQ(FadeKeep(0.25), 49151u);  // 49151.25
  // Stored values outside 0..1 are held to the ends of the range.
  EXPECT_EQ(FadeKeep(-3.0), 65535u);
  EXPECT_EQ(FadeKeep(7.0), 0u);
  EXPECT_EQ(FadeKeep(std::numeric_limits<double>::quiet_NaN()), 65535u);
}

struct TransparencyCase {
  uint16_t sourceAlpha;
  uint16_t coverage;
  uint32_t keep;
  uint16_t expectedAlpha;
};

TEST(FadeToTransparencyKernel, AlphaCasesWorkedByHand) {
  const TransparencyCase cases[] = {
      {40000, 65535, 65535, 40000},  // amount 0 keeps the alpha
      {40000, 12345, 65535, 40000},
      {40000, 65535, 0, 0},  // amount 1 at full coverage clears it
      {40000, 0, 0, 40000},  // coverage 0 keeps the source alpha
      // Half kept, half covered: 32767 * 40000 / 65535 = 19999, then
      // (19999 * 32768 + 32767 * 40000) / 65535 = 29999.34.
      {40000, 32768, 32767, 29999},
  };
  for (const TransparencyCase& test : cases) {
    const Pixel64 source{100, 200, 300, test.sourceAlpha};
    GuardedPixels out(1);
    out[0] = Pixel64{0xAAAA, 0xAAAA, 0xAAAA, test.coverage};
    FadeToTransparency(&source, out.data(), 1, test.keep);
    EXPECT_EQ(out[0], (Pixel64{100, 200, 300, test.expectedAlpha}))
        << test.sourceAlpha << " coverage " << test.coverage << " keep " << test.keep;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(FadeToColorKernel, FadesAllFourChannelsAndBlendsByCoverage) {
  const Pixel64 source{0, 65535, 1000, 65535};
  const Pixel64 target{65535, 0, 1000, 0};
  struct Case {
    uint16_t coverage;
    uint32_t keep;
    Pixel64 expected;
  } cases[] = {
      {0, 0, source},          // coverage 0: the source, all four channels
      {65535, 0, target},      // everything toward the target
      {65535, 65535, source},  // nothing toward it
      // Half way: x = (s * 32767 + t * 32768) / 65535.
      {65535, 32767, {32768, 32767, 1000, 32767}},
      // Half way, half covered: (x * 32768 + 32767 * s) / 65535.
      {32768, 32767, {16384, 49150, 1000, 49150}},
  };
  for (const auto& test : cases) {
    GuardedPixels out(1);
    out[0] = Pixel64{0xAAAA, 0xAAAA, 0xAAAA, test.coverage};
    FadeToColor(&source, out.data(), 1, test.keep, target);
    EXPECT_EQ(out[0], test.expected) << "coverage " << test.coverage << " keep " << test.keep;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(FadeToColorKernel, MatchesReferenceOnRandomImage) {
  const std::vector<Pixel64> source = RandomImage(2000, 51);
  const std::vector<Pixel64> region = RandomImage(2000, 52);
  const Pixel64 target{1234, 55555, 0, 40000};
  for (uint32_t keep : {0u, 1u, 32767u, 65534u}) {
    GuardedPixels out(region);
    FadeToColor(source.data(), out.data(), out.size(), keep, target);
    for (size_t i = 0; i < region.size(); ++i) {
      const uint32_t m = region[i].alpha;
      auto channel = [&](uint32_t s, uint32_t t) {
        uint32_t x = (s * keep + t * (65535 - keep)) / 65535;
        return static_cast<uint16_t>((x * m + (65535 - m) * s) / 65535);
      };
      const Pixel64& s = source[i];
      const Pixel64 expected =
          m == 0 ? s
                 : Pixel64{channel(s.blue, target.blue), channel(s.green, target.green),
                           channel(s.red, target.red), channel(s.alpha, target.alpha)};
      ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

}  // namespace
}  // namespace kelv::test
