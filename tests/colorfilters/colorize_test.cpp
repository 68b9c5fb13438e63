// Colorize kernel: multiply toward the tint below mid lightness, screen toward white
// above, blended with the source by the tint's alpha.
#include "colorfilters/colorize.h"

#include <gtest/gtest.h>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

uint16_t ReferenceChannel(uint32_t s, uint32_t t, uint32_t l, uint32_t a) {
  uint32_t v = l <= 65535 ? t * l / 65535 : 65535 - (65535 - t) * (131071 - l) / 65535;
  return static_cast<uint16_t>((v * a + s * (65535 - a)) / 65535);
}

Pixel64 Reference(Pixel64 s, Pixel64 p, ColorizeTint tint) {
  if (tint.blend == 0) return s;
  uint32_t l = (2 * (uint32_t{s.blue} + s.green + s.red)) / 3;
  p.red = ReferenceChannel(s.red, tint.red, l, tint.blend);
  p.green = ReferenceChannel(s.green, tint.green, l, tint.blend);
  p.blue = ReferenceChannel(s.blue, tint.blue, l, tint.blend);
  return p;
}

struct ColorizeCase {
  Pixel64 source;
  ColorizeTint tint;
  Pixel64 expected;  // the region pixel starts as {0xAAAA, 0xAAAA, 0xAAAA, 1234}
};

TEST(ColorizeKernel, CasesWorkedByHand) {
  const ColorizeCase cases[] = {
      // Blend 0 copies the source, its alpha included.
      {{1, 2, 3, 4}, {65535, 0, 0, 0}, {1, 2, 3, 4}},
      // Black stays black (L = 0); white (L = 131070, w = 1) falls one step short in the
      // channels whose tint is 0: 65535 - 65535 * 1 / 65535.
      {{0, 0, 0, 65535}, {65535, 0, 0, 65535}, {0, 0, 0, 1234}},
      {{65535, 65535, 65535, 0}, {65535, 0, 0, 65535}, {65534, 65534, 65535, 1234}},
      // Mid grey 32768: L = 65536 is above mid, w = 65535, v = t: the tint itself.
      {{32768, 32768, 32768, 0}, {65535, 1000, 0, 65535}, {0, 1000, 65535, 1234}},
      // Grey 32767: L = 65534, multiply: v = t * 65534 / 65535.
      {{32767, 32767, 32767, 0}, {65535, 1000, 0, 65535}, {0, 999, 65534, 1234}},
      // Half blend with the source.
      {{32768, 32768, 32768, 0}, {65535, 0, 0, 32768}, {16383, 16383, 49151, 1234}},
  };
  for (const ColorizeCase& test : cases) {
    GuardedPixels out(1);
    out[0] = Pixel64{0xAAAA, 0xAAAA, 0xAAAA, 1234};
    ColorizePixels(&test.source, out.data(), 1, test.tint);
    EXPECT_EQ(out[0], test.expected) << test.source;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(ColorizeKernel, IgnoresCoverageAndMatchesReference) {
  const std::vector<Pixel64> source = RandomImage(3000, 41);
  std::vector<Pixel64> region = RandomImage(3000, 42);
  for (size_t i = 0; i < region.size(); i += 3) region[i].alpha = 0;
  const ColorizeTint tints[] = {
      {65535, 0, 0, 65535}, {1, 2, 3, 4}, {40000, 20000, 60000, 30000}, {0, 65535, 0, 0}};
  for (const ColorizeTint& tint : tints) {
    GuardedPixels out(region);
    ColorizePixels(source.data(), out.data(), out.size(), tint);
    for (size_t i = 0; i < region.size(); ++i) {
      ASSERT_EQ(out[i], Reference(source[i], region[i], tint)) << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// Blend 0, the ends of the range, and tints on both sides of mid lightness.
constexpr ColorizeTint kTints[] = {{65535, 0, 0, 65535},         {1, 2, 3, 4},
                                   {40000, 20000, 60000, 30000}, {0, 65535, 0, 0},
                                   {65535, 65535, 65535, 1},     {0, 0, 0, 65534}};

TEST(ColorizeKernel, CoveredInPlaceMatchesTheKernelAtFullCoverage) {
  const std::vector<Pixel64> source = RandomImage(3000, 43);
  const std::vector<Pixel64> covered(source.size(), Pixel64{1, 2, 3, 65535});
  for (const ColorizeTint& tint : kTints) {
    GuardedPixels expected(covered), actual(source);
    ColorizePixels(source.data(), expected.data(), source.size(), tint);
    ColorizeCoveredPixels(actual.data(), source.size(), tint);
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(actual[i], expected[i]) << i;
    EXPECT_TRUE(actual.GuardsIntact());
  }
}

#if KELV_VECTOR_KERNELS
TEST(ColorizeKernel, VectorKernelsMatchPerPixelKernels) {
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    for (size_t count : {1u, 7u, 16u, 33u, 3000u}) {
      const std::vector<Pixel64> source = RandomImage(count, 51 + count);
      const std::vector<Pixel64> region = RandomImage(count, 52 + count);
      for (const ColorizeTint& tint : kTints) {
        GuardedPixels expected(region), actual(region);
        ColorizePixels(source.data(), expected.data(), count, tint);
        ColorizePixelsVector(source.data(), actual.data(), count, tint);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(actual[i], expected[i]) << count << ": " << i;
        EXPECT_TRUE(actual.GuardsIntact());
        GuardedPixels expectedInPlace(source), actualInPlace(source);
        ColorizeCoveredPixels(expectedInPlace.data(), count, tint);
        ColorizeCoveredPixelsVector(actualInPlace.data(), count, tint);
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(actualInPlace[i], expectedInPlace[i]) << "in place " << count << ": " << i;
        }
        EXPECT_TRUE(actualInPlace.GuardsIntact());
      }
    }
  }
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
