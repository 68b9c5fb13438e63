// Emboss kernel: the difference to the right neighbour around mid grey.
#include "colorfilters/emboss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// A (width + 2) x (height + 2) source around a region, filled with one pixel.
std::vector<Pixel64> Flat(int32_t width, int32_t height, Pixel64 p) {
  // The cast comes before the multiplication so that the pixel count is computed in size_t and not
  // in 32 bits.
  return std::vector<Pixel64>(static_cast<size_t>(width + 2) * (height + 2), p);
}

uint16_t ReferenceRelief(float s, int32_t difference) {
  // The product is formed in float and truncated before the offset is added, and that order
  // matters: 0.3 * -5 = -1.5 becomes -1 and gives 32766, while truncating 32765.5 after the
  // addition would give 32765.
  double v = std::trunc(static_cast<double>(s * static_cast<float>(difference))) + 32767;
  // Clamping has to precede the cast, because converting a real outside the range of uint16_t is
  // undefined.
  return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// Equal neighbours differ by 0 at any strength, so each channel lands on the offset 32767 whether
// or not grayscale is set, and only the alpha depends on the coverage.
TEST(EmbossKernel, FlatAreaIsMidGreyWithCoverageScaledByBlend) {
  const auto source = Flat(3, 2, Pixel64{1000, 2000, 3000, 65535});
  for (bool gray : {false, true}) {
    GuardedPixels out(std::vector<Pixel64>(6, Pixel64{0, 0, 0, 65535}));
    out[4].alpha = 30000;
    EmbossPixels(source.data(), out.data(), 3, 2, {1.0f, 32768, gray});
    for (size_t i = 0; i < 6; ++i) {
      // Coverage 65535 gives 32767 + 1 = 32768, and 30000 gives 15000 + 0; the second term adds 1
      // from coverage 32768 upward.
      const uint16_t alpha = i == 4 ? 15000 : 32768;  // ((m * 32768) >> 16) + (m >> 15)
      EXPECT_EQ(out[i], (Pixel64{32767, 32767, 32767, alpha})) << i;
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

// One pixel pair and its result. The channels stand in the order blue, green, red, alpha, and the
// alphas of centre and right are 0 because the kernel takes no coverage from the source.
struct ReliefCase {
  float strength;
  bool grayscale;
  Pixel64 centre;
  Pixel64 right;
  Pixel64 expected;  // alpha: full coverage, full blend
};

TEST(EmbossKernel, PixelsWorkedByHand) {
  const ReliefCase cases[] = {
      // Grayscale from the channel sums: 600 - 0.
      {1.0f, true, {100, 200, 300, 0}, {0, 0, 0, 0}, {33367, 33367, 33367, 65535}},
      // Per channel: -200, 200, 250.
      {1.0f, false, {100, 200, 300, 0}, {300, 0, 50, 0}, {32567, 32967, 33017, 65535}},
      {2.5f, false, {100, 200, 300, 0}, {300, 0, 50, 0}, {32267, 33267, 33392, 65535}},
      // Truncation toward zero on both sides: 0.3 * -5 and 0.3 * 5.
      {0.3f, false, {0, 5, 0, 0}, {5, 0, 0, 0}, {32766, 32768, 32767, 65535}},
      // Clamping at both ends.
      {10.0f, true, {65535, 65535, 65535, 0}, {0, 0, 0, 0}, {65535, 65535, 65535, 65535}},
      {10.0f, false, {0, 0, 65535, 0}, {65535, 65535, 0, 0}, {0, 0, 65535, 65535}},
  };
  for (const ReliefCase& test : cases) {
    // Region 1 x 1: the centre at (1, 1) of the 3 x 3 source, its right neighbour at (2, 1).
    auto source = Flat(1, 1, Pixel64{7, 7, 7, 7});
    // The remaining source pixels stay at 7, so reading any neighbour but the right one would
    // change the result.
    source[4] = test.centre;
    source[5] = test.right;
    GuardedPixels out(std::vector<Pixel64>{{0, 0, 0, 65535}});
    // With blend and coverage both 65535 the alpha is 65534 + 1, which restores exactly 65535.
    EmbossPixels(source.data(), out.data(), 1, 1, {test.strength, 65535, test.grayscale});
    EXPECT_EQ(out[0], test.expected) << test.centre << " beside " << test.right;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(EmbossKernel, MatchesReferenceOnRandomImage) {
  const int32_t width = 17, height = 9;
  const auto source = RandomImage(static_cast<size_t>(width + 2) * (height + 2), 61);
  auto region = RandomImage(static_cast<size_t>(width) * height, 62);
  for (size_t i = 0; i < region.size(); i += 4) region[i].alpha = 0;
  for (bool gray : {false, true}) {
    for (float s : {0.1f, 1.0f, 3.7f}) {
      GuardedPixels out(region);
      EmbossPixels(source.data(), out.data(), width, height, {s, 40000, gray});
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          const size_t i = static_cast<size_t>(y) * width + x;
          const Pixel64& c = source[(y + 1) * (width + 2) + x + 1];
          // For the last column, x + 2 is width + 1, the border column on the right, so no pixel
          // wraps into the next row.
          const Pixel64& r = source[(y + 1) * (width + 2) + x + 2];
          const uint32_t m = region[i].alpha;
          // Starting from the entry pixel makes an uncovered pixel expect its old colours as well
          // as its alpha of 0.
          Pixel64 expected = region[i];
          if (m != 0) {
            if (gray) {
              const uint16_t v =
                  ReferenceRelief(s, (c.blue + c.green + c.red) - (r.blue + r.green + r.red));
              expected.blue = expected.green = expected.red = v;
            } else {
              expected.blue = ReferenceRelief(s, c.blue - r.blue);
              expected.green = ReferenceRelief(s, c.green - r.green);
              expected.red = ReferenceRelief(s, c.red - r.red);
            }
            // Full coverage returns the blend itself: 65535 * 40000 >> 16 is 39999, plus 1 is
            // 40000. The product stays below 2^32, so uint32_t holds it.
            expected.alpha = static_cast<uint16_t>(((m * 40000) >> 16) + (m >> 15));
          }
          ASSERT_EQ(out[i], expected) << x << "," << y;
        }
      }
      EXPECT_TRUE(out.GuardsIntact());
    }
  }
}

#if KELV_VECTOR_KERNELS
TEST(EmbossKernel, VectorKernelMatchesPerPixelKernel) {
  uint32_t seed = 70;
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    // The widths lie on both sides of 8 and 16, so rows with no leftover pixels and rows with one
    // or more are both compared.
    for (int32_t width : {1, 3, 7, 8, 15, 16, 17, 33}) {
      const int32_t height = 3;
      const auto source = RandomImage(static_cast<size_t>(width + 2) * (height + 2), ++seed);
      auto region = RandomImage(static_cast<size_t>(width) * height, ++seed);
      for (size_t i = 0; i < region.size(); i += 3) region[i].alpha = 0;
      for (bool gray : {false, true}) {
        // Strengths that clamp, that round and a huge one whose products overflow.
        for (float s : {0.0f, 0.1f, 1.0f, 3.7f, -2.5f, 1e30f}) {
          // Both outputs start from the same region because the coverage is read from the buffer
          // that is then overwritten.
          GuardedPixels expected(region), actual(region);
          EmbossPixels(source.data(), expected.data(), width, height, {s, 40000, gray});
          EmbossPixelsVector(source.data(), actual.data(), width, height, {s, 40000, gray});
          for (size_t i = 0; i < region.size(); ++i) {
            ASSERT_EQ(actual[i], expected[i])
                << "width " << width << " strength " << s << " pixel " << i;
          }
          EXPECT_TRUE(actual.GuardsIntact());
        }
      }
    }
  }
  // The chosen target outlives the loop, so it is set back here rather than leaving the last one
  // forced on later tests.
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
