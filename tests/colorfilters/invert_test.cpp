// Invert kernel: the coverage-weighted inversion of colour and alpha.
#include "colorfilters/invert.h"

#include <gtest/gtest.h>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// Tests the inversion kernel by hand-worked cases, by a reference formula on random pixels and by
// comparing the vector kernel with the scalar one. The formula weights s by 65535 - m and its
// inverse by m; the weights add up to 65535, so the sum is at most 65535 * 65535 and fits 32 bits
// before the division truncates. The region's alpha carries the coverage in and receives either
// the inverted alpha or, with preserve set, that coverage again.
uint16_t ReferenceInvert(uint32_t s, uint32_t m) {
  return static_cast<uint16_t>(((65535 - m) * s + m * (65535 - s)) / 65535);
}

struct InvertCase {
  Pixel64 source;
  uint16_t coverage;
  bool preserve;
  Pixel64 expected;
};

// In the half coverage case, s = 1000 gives 32767 * 1000 + 32768 * 64535 = 2147449880, which
// divided by 65535 is just under 32768 and truncates to 32767.
TEST(InvertKernel, CasesWorkedByHand) {
  const InvertCase cases[] = {
      // Coverage 0: the source, alpha included.
      {{10, 20, 30, 40}, 0, false, {10, 20, 30, 40}},
      // Full coverage: 65535 - s in every channel.
      {{10, 20, 30, 40}, 65535, false, {65525, 65515, 65505, 65495}},
      // Preserving transparency leaves the coverage in alpha.
      {{10, 20, 30, 40}, 65535, true, {65525, 65515, 65505, 65535}},
      {{10, 20, 30, 40}, 0, true, {10, 20, 30, 0}},
      // Half coverage pulls every channel to the middle: (32767 s + 32768 (65535 - s)) / 65535.
      {{0, 65535, 32768, 1000}, 32768, false, {32768, 32767, 32767, 32767}},
  };
  for (const InvertCase& test : cases) {
    GuardedPixels out(1);
    // The filler colours must not survive in any case, coverage 0 included: there the kernel
    // writes the source colours instead of leaving the region alone.
    out[0] = Pixel64{0xAAAA, 0xAAAA, 0xAAAA, test.coverage};
    InvertPixels(&test.source, out.data(), 1, test.preserve);
    EXPECT_EQ(out[0], test.expected) << test.source << " coverage " << test.coverage;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(InvertKernel, MatchesReferenceOnRandomImage) {
  const std::vector<Pixel64> source = RandomImage(3000, 11);
  const std::vector<Pixel64> region = RandomImage(3000, 12);
  for (bool preserve : {false, true}) {
    GuardedPixels out(region);
    InvertPixels(source.data(), out.data(), out.size(), preserve);
    for (size_t i = 0; i < region.size(); ++i) {
      const uint32_t m = region[i].alpha;
      const Pixel64 expected{ReferenceInvert(source[i].blue, m),
                             ReferenceInvert(source[i].green, m), ReferenceInvert(source[i].red, m),
                             preserve ? region[i].alpha : ReferenceInvert(source[i].alpha, m)};
      ASSERT_EQ(out[i], expected) << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

#if KELV_VECTOR_KERNELS
TEST(InvertKernel, VectorKernelMatchesPerPixelKernel) {
  // Lengths around every vector size, so the per-pixel rest runs too.
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    for (size_t count : {1u, 7u, 16u, 33u, 3000u}) {
      const std::vector<Pixel64> source = RandomImage(count, 21 + count);
      const std::vector<Pixel64> region = RandomImage(count, 22 + count);
      for (bool preserve : {false, true}) {
        // Both buffers start from the same region because the kernels read the coverage from the
        // buffer they write to; a used one would hold results instead.
        GuardedPixels expected(region), actual(region);
        InvertPixels(source.data(), expected.data(), count, preserve);
        InvertPixelsVector(source.data(), actual.data(), count, preserve);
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
