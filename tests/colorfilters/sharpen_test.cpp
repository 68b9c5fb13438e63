// Sharpen: the single-precision cross kernel and its application.
#include "colorfilters/sharpen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// Checks the sharpening kernel first as numbers and then as applied to pixels. MakeSharpenKernel
// turns a setting into nine weights, a scale and an offset, which SharpenPixels applies to a
// source with a one-pixel border on each side, so a width x height output needs a (width + 2) x
// (height + 2) source. Results are compared with hand-worked values, with the per-pixel Reference
// and, where vector kernels are built, with SharpenPixelsVector on each runnable target. Guards
// around the output catch stray writes, and preset alpha values show that alpha is left alone.
TEST(SharpenKernelTest, WeightsFollowTheSetting) {
  const SharpenKernel at50 = MakeSharpenKernel(50);
  // The strength is worked out in double and narrowed once. The weight and scale checks below are
  // exact float comparisons, so rounding at another point could change the last bit and fail them.
  const float e50 = static_cast<float>(6.01 - 0.6 * std::sqrt(50.0));
  EXPECT_NEAR(e50, 1.7674, 1e-4);
  // The weights add up to e50, because the four -1 neighbours cancel the 4 in the centre.
  // Multiplying by 1 / e50 then brings a flat area back to its own value.
  const float expected[9] = {0, -1, 0, -1, e50 + 4.0f, -1, 0, -1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(at50.weights[i], expected[i]) << i;
  EXPECT_EQ(at50.scale, 1.0f / e50);
  EXPECT_EQ(at50.offset, 0.0f);
  const SharpenKernel at100 = MakeSharpenKernel(100);
  // At 100 the strength is 6.01 - 0.6 * 10 = 0.01, its smallest over settings 1 to 100. It stays
  // above zero, so the reciprocal is finite.
  EXPECT_NEAR(at100.weights[4] - 4.0f, 0.01f, 1e-6);
  EXPECT_NEAR(at100.scale, 100.0f, 1e-3);
}

// The kernel applied to one pixel of a (width + 2)-wide source, in the documented
// order of summation.
uint16_t Reference(const std::vector<Pixel64>& source, size_t stride, int32_t x, int32_t y,
                   const SharpenKernel& k, uint16_t Pixel64::*channel) {
  // Float addition is not associative, so the nine products are added row by row, zero weights
  // included, to allow an exact comparison.
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The border shifts the source by one: i = j = 1 reads source (x + 1, y + 1), the pixel that
      // output (x, y) is made from.
      sum += k.weights[i * 3 + j] * static_cast<float>(source[(y + i) * stride + x + j].*channel);
    }
  }
  float v = sum * k.scale + k.offset;
  // Clamping has to come before the cast, since converting a float outside the range of uint16_t
  // is undefined. The cast itself drops the fraction.
  if (v <= 0.0f) return 0;
  if (v >= 65535.0f) return 65535;
  return static_cast<uint16_t>(v);
}

TEST(SharpenPixelsTest, FlatAreaGivesTheValueOrOneLess) {
  for (int32_t setting : {1, 17, 50, 99, 100}) {
    const SharpenKernel kernel = MakeSharpenKernel(setting);
    for (uint16_t v : {0, 1, 1000, 32767, 40001, 65534, 65535}) {
      // Nine equal pixels are a 1 x 1 picture with its border.
      const std::vector<Pixel64> source(9, Pixel64{v, v, v, 123});
      GuardedPixels out(std::vector<Pixel64>{{0, 0, 0, 4321}});
      SharpenPixels(source.data(), out.data(), 1, 1, kernel);
      // The scale is a rounded reciprocal, so the product can land just under v and truncate to v
      // - 1. The addition is done in int, so 65535 + 1 does not wrap.
      EXPECT_TRUE(out[0].red == v || out[0].red + 1 == v) << setting << " " << v;
      EXPECT_EQ(out[0].red, out[0].green);
      EXPECT_EQ(out[0].red, out[0].blue);
      EXPECT_EQ(out[0].alpha, 4321);  // alpha is not written
    }
  }
}

TEST(SharpenPixelsTest, PixelsWorkedByHand) {
  // Setting 1: e = 5.41, centre weight 9.41, scale 1 / 5.41.
  const SharpenKernel kernel = MakeSharpenKernel(1);
  // The neighbours are subtracted with weight 1: in the second case 9410 - (1000 + 2000 + 1000 +
  // 1000) = 4410.
  struct Case {
    uint16_t centre, top, left, right, bottom;
    uint16_t expected;
  } cases[] = {
      {1000, 0, 0, 0, 0, 1739},             // 9410 / 5.41 = 1739.4
      {1000, 1000, 2000, 1000, 1000, 815},  // 4410 / 5.41 = 815.2
      {0, 1000, 0, 0, 0, 0},                // negative sums clamp to 0
      {65535, 0, 0, 0, 0, 65535},           // and large ones to 65535
  };
  for (const auto& test : cases) {
    std::vector<Pixel64> source(9, Pixel64{0, 0, 0, 0});
    // The diagonals carry weight 0: fill them with something loud.
    for (int corner : {0, 2, 6, 8}) source[corner].red = 65535;
    source[4].red = test.centre;
    source[1].red = test.top;
    source[3].red = test.left;
    source[5].red = test.right;
    source[7].red = test.bottom;
    GuardedPixels out(std::vector<Pixel64>{{0, 0, 0, 0}});
    SharpenPixels(source.data(), out.data(), 1, 1, kernel);
    EXPECT_EQ(out[0].red, test.expected) << test.centre;
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(SharpenPixelsTest, EveryPixelMatchesReferenceWhateverItsCoverage) {
  const int32_t width = 13, height = 7;
  const size_t stride = width + 2;
  const auto source = RandomImage(stride * (height + 2), 81);
  auto region = RandomImage(static_cast<size_t>(width) * height, 82);
  // Every third pixel has no coverage, yet the expected colours below are still the sharpened
  // ones: this kernel does not look at coverage.
  for (size_t i = 0; i < region.size(); i += 3) region[i].alpha = 0;
  for (int32_t setting : {1, 50, 100}) {
    const SharpenKernel kernel = MakeSharpenKernel(setting);
    GuardedPixels out(region);
    SharpenPixels(source.data(), out.data(), width, height, kernel);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        // Pixel64 is initialised in the order blue, green, red, alpha.
        const Pixel64 expected{Reference(source, stride, x, y, kernel, &Pixel64::blue),
                               Reference(source, stride, x, y, kernel, &Pixel64::green),
                               Reference(source, stride, x, y, kernel, &Pixel64::red),
                               region[i].alpha};
        ASSERT_EQ(out[i], expected) << setting << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

#if KELV_VECTOR_KERNELS
TEST(SharpenPixelsTest, VectorKernelMatchesPerPixelKernel) {
  uint32_t seed = 200;
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    // The widths sit on and beside multiples of 8 and 16, so that whole groups of pixels and
    // leftovers both occur. Width 1 is nothing but a leftover.
    for (int32_t width : {1, 3, 7, 8, 15, 16, 17, 33, 64, 67}) {
      const int32_t height = 3;
      const auto source = RandomImage(static_cast<size_t>(width + 2) * (height + 2), ++seed);
      const auto region = RandomImage(static_cast<size_t>(width) * height, ++seed);
      for (int32_t setting : {1, 2, 37, 50, 99, 100}) {
        const SharpenKernel kernel = MakeSharpenKernel(setting);
        // Both outputs start from the same region, so the unwritten alpha values agree and a full
        // pixel comparison is possible.
        GuardedPixels expected(region), actual(region);
        SharpenPixels(source.data(), expected.data(), width, height, kernel);
        SharpenPixelsVector(source.data(), actual.data(), width, height, kernel);
        for (size_t i = 0; i < region.size(); ++i) {
          ASSERT_EQ(actual[i], expected[i])
              << "setting " << setting << " width " << width << " pixel " << i;
        }
        EXPECT_TRUE(actual.GuardsIntact());
      }
    }
  }
  // The chosen target outlives the loop body, so the last one is not left selected for whatever
  // runs next.
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
