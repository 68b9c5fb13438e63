// Grayscale kernel: the channel mean and the coverage scaled by the blend.
#include "colorfilters/grayscale.h"

#include <gtest/gtest.h>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// Checks the grayscale kernels in three ways: against results worked by hand, against a plain
// formula on random pixels, and against each other. A region pixel brings its coverage in its
// alpha, and the kernel overwrites that with the resulting alpha, so each run starts from a
// freshly filled buffer. The scalar kernel is held to the formula and also serves as the yardstick
// for the in-place and vector kernels. Tests that pick a vector target end by choosing 0, so that
// the last pick does not stay in force.
struct GrayCase {
  Pixel64 source;
  uint16_t coverage;
  uint32_t blend;
  Pixel64 expected;
};

// The mean truncates: 65535 + 65535 + 65534 = 196604, and a third of it is 65534. The source's own
// alpha, 9 in the first case, plays no part.
TEST(GrayscaleKernel, CasesWorkedByHand) {
  const GrayCase cases[] = {
      {{3, 4, 5, 9}, 65535, 65535, {4, 4, 4, 65535}},
      {{65535, 65535, 65534, 0}, 65535, 65535, {65534, 65534, 65534, 65535}},
      // Blend 32768 at full coverage: (65535 * 32768 >> 16) + 1 = 32767 + 1.
      {{0, 0, 0, 0}, 65535, 32768, {0, 0, 0, 32768}},
      // Below full coverage the m >> 15 term vanishes.
      {{0, 0, 0, 0}, 32767, 65535, {0, 0, 0, 32766}},
      {{0, 0, 0, 0}, 32768, 65535, {0, 0, 0, 32768}},
      {{9, 9, 9, 9}, 1000, 0, {9, 9, 9, 0}},
      // Coverage 0: untouched.
      {{3, 4, 5, 9}, 0, 65535, {0xAAAA, 0xAAAA, 0xAAAA, 0}},
  };
  for (const GrayCase& test : cases) {
    GuardedPixels out(1);
    out[0] = Pixel64{0xAAAA, 0xAAAA, 0xAAAA, test.coverage};
    GrayscalePixels(&test.source, out.data(), 1, test.blend);
    EXPECT_EQ(out[0], test.expected) << test.source << " coverage " << test.coverage;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(GrayscaleKernel, MatchesReferenceOnRandomImage) {
  const std::vector<Pixel64> source = RandomImage(3000, 21);
  const std::vector<Pixel64> region = RandomImage(3000, 22);
  for (uint32_t blend : {0u, 1u, 655u, 32768u, 65535u}) {
    GuardedPixels out(region);
    GrayscalePixels(source.data(), out.data(), out.size(), blend);
    for (size_t i = 0; i < region.size(); ++i) {
      const uint32_t m = region[i].alpha;
      Pixel64 expected = region[i];
      if (m != 0) {
        const auto g =
            static_cast<uint16_t>((uint32_t{source[i].blue} + source[i].green + source[i].red) / 3);
        // Both factors reach 65535 at most, so the product fits 32 bits. The shift alone would
        // turn 65535 * 65535 into 65534; m >> 15 adds the missing 1 for coverage from 32768 up.
        expected = Pixel64{g, g, g, static_cast<uint16_t>(((m * blend) >> 16) + (m >> 15))};
      }
      ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(GrayscaleKernel, CoveredInPlaceMatchesTheKernelAtFullCoverage) {
  // The source read into the region's own buffer gives what the kernel gives it with a
  // fully covered region, under every instruction set (the scalar kernel first).
  std::vector<int64_t> targets = {0};
#if KELV_VECTOR_KERNELS
  for (int64_t target : kelv::vector::RunnableTargets()) targets.push_back(target);
#endif
  for (int64_t target : targets) {
#if KELV_VECTOR_KERNELS
    if (target != 0) kelv::vector::ChooseTargetForTest(target);
#endif
    for (size_t count : {1u, 7u, 16u, 33u, 3000u}) {
      const std::vector<Pixel64> source = RandomImage(count, 41 + count);
      const std::vector<Pixel64> covered(count, Pixel64{1, 2, 3, 65535});
      for (uint32_t blend : {0u, 1u, 32768u, 65534u, 65535u}) {
        // The in-place kernel gets no region: its buffer starts as the source, and each pixel is
        // overwritten by its own result.
        GuardedPixels expected(covered), actual(source);
        GrayscalePixels(source.data(), expected.data(), count, blend);
        if (target == 0) {
          GrayscaleCoveredPixels(actual.data(), count, blend);
        } else {
#if KELV_VECTOR_KERNELS
          // Without vector kernels the target list holds 0 alone, so this branch is empty and not
          // reached.
          GrayscaleCoveredPixelsVector(actual.data(), count, blend);
#endif
        }
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(actual[i], expected[i]) << target << " " << count << ": " << i;
        }
        EXPECT_TRUE(actual.GuardsIntact());
      }
    }
  }
#if KELV_VECTOR_KERNELS
  kelv::vector::ChooseTargetForTest(0);
#endif
}

#if KELV_VECTOR_KERNELS
TEST(GrayscaleKernel, VectorKernelMatchesPerPixelKernel) {
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    for (size_t count : {1u, 7u, 16u, 33u, 3000u}) {
      const std::vector<Pixel64> source = RandomImage(count, 31 + count);
      std::vector<Pixel64> region = RandomImage(count, 32 + count);
      // Uncovered pixels at every fourth place put untouched and written pixels side by side,
      // which a kernel working on several pixels at once could mix up.
      for (size_t i = 0; i < count; i += 4) region[i].alpha = 0;
      for (uint32_t blend : {0u, 1u, 32768u, 65534u, 65535u}) {
        GuardedPixels expected(region), actual(region);
        GrayscalePixels(source.data(), expected.data(), count, blend);
        GrayscalePixelsVector(source.data(), actual.data(), count, blend);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(actual[i], expected[i]) << count << ": " << i;
        EXPECT_TRUE(actual.GuardsIntact());
      }
    }
  }
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
