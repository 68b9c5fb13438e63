// The separable blur: its kernel, the zero-distance guard and both passes against a
// per-pixel reference.
#include "colorfilters/blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

std::vector<uint32_t> Weights(const BlurKernel& kernel) {
  return std::vector<uint32_t>(kernel.weights.get(), kernel.weights.get() + kernel.size);
}

// The expected values all follow from d, which is 0.19 times setting times scale: 0.19 * 5 * 1.0 =
// 0.95. The border is the whole part of d plus 4, and the size is twice the border plus the
// centre, 2 * 4 + 1 = 9.
TEST(BlurKernelTest, RadiusFiveAtFullScale) {
  BlurKernel kernel;
  ASSERT_TRUE(MakeBlurKernel(5, 1.0, &kernel));
  EXPECT_NEAR(kernel.d, 0.95, 1e-12);
  EXPECT_EQ(kernel.border, 4);
  EXPECT_EQ(kernel.size, 9);
  // 255 * exp(-(1.3 / 0.95)^2) = 39.2; two steps out the weight is already 0.
  EXPECT_EQ(Weights(kernel), (std::vector<uint32_t>{0, 0, 0, 39, 255, 39, 0, 0, 0}));
  EXPECT_EQ(kernel.weightSum, 333u);
}

TEST(BlurKernelTest, BorderGrowsWithSettingAndScale) {
  struct Case {
    int32_t setting;
    double scale;
    int32_t border;
    uint32_t sum;
  } cases[] = {
      {50, 1.0, 13, 3257},   // d = 9.5
      {100, 1.0, 23, 6425},  // d = 19
      {50, 2.0, 23, 6425},   // the scale multiplies the distance
      {-50, 2.0, 23, 6425},  // its magnitude counts
      {1, 1.0, 4, 255},      // d = 0.19: only the centre survives truncation
  };
  for (const auto& test : cases) {
    BlurKernel kernel;
    ASSERT_TRUE(MakeBlurKernel(test.setting, test.scale, &kernel));
    EXPECT_EQ(kernel.border, test.border) << test.setting << " x " << test.scale;
    EXPECT_EQ(kernel.weightSum, test.sum) << test.setting << " x " << test.scale;
    // Symmetric, largest in the middle.
    for (int32_t i = 0; i < kernel.size; ++i) {
      EXPECT_EQ(kernel.weights[i], kernel.weights[kernel.size - 1 - i]);
    }
    EXPECT_EQ(kernel.weights[kernel.border], 255u);
  }
}

TEST(BlurKernelTest, ZeroDistanceKeepsOnlyTheCentreWeight) {
  // With d = 0 the exponent at the centre would be 0 / 0, so a zero distance needs its own path.
  // Negative zero and NaN must take that path too and still give a usable kernel with a nonzero
  // weightSum, because both passes divide by it.
  for (double scale : {0.0, -0.0, std::nan("")}) {
    BlurKernel kernel;
    ASSERT_TRUE(MakeBlurKernel(5, scale, &kernel));
    EXPECT_EQ(kernel.border, 4);
    EXPECT_EQ(Weights(kernel), (std::vector<uint32_t>{0, 0, 0, 0, 255, 0, 0, 0, 0}));
    EXPECT_EQ(kernel.weightSum, 255u);
  }
  BlurKernel zeroSetting;
  ASSERT_TRUE(MakeBlurKernel(0, 1.0, &zeroSetting));
  EXPECT_EQ(zeroSetting.weightSum, 255u);
}

TEST(BlurKernelTest, RefusesDistancesBeyondTheCoordinateRange) {
  BlurKernel kernel;
  // A distance of 0.19 * 100 * 1e12 = 1.9e13 has no 32-bit border, so the call must report failure
  // rather than convert it.
  EXPECT_FALSE(MakeBlurKernel(100, 1e12, &kernel));
  EXPECT_FALSE(MakeBlurKernel(100, INFINITY, &kernel));
}

// The reference: both passes per output pixel, straight from their definitions.
struct Work {
  const std::vector<Pixel32>& area;  // W x H
  // Counted in pixels, not bytes: the region width plus a border on both sides.
  size_t stride;
  const BlurKernel& kernel;

  // The horizontal pass at working row `row`, region column x.
  Pixel32 Horizontal(size_t row, int32_t x) const {
    uint64_t sw = 0, sv = 0, sb = 0, sg = 0, sr = 0;
    for (int32_t j = 0; j < kernel.size; ++j) {
      // The area starts one border left of the region, so window column x + j is centred on region
      // column x when j equals the border. The last column read is width - 1 + 2 * border, the end
      // of the row, so no bounds check is needed.
      const Pixel32& p = area[row * stride + x + j];
      // Both divisions truncate, and the order matters for an exact match. The alpha sum takes v
      // before the division and the colours are weighted by w after it: weight 39 with alpha 6
      // gives v = 234 but w = 0, so that pixel adds to alpha and nothing to colour.
      uint32_t v = kernel.weights[j] * p.alpha, w = v / 255;
      sv += v;
      sw += w;
      sb += w * p.blue;
      sg += w * p.green;
      sr += w * p.red;
    }
    // Guards the colour divisions. It tests sw, not sv, so a window of very faint pixels becomes
    // fully transparent even when its alpha sum is above 0.
    if (sw == 0) return Pixel32{0, 0, 0, 0};
    return Pixel32{static_cast<uint8_t>(sb / sw), static_cast<uint8_t>(sg / sw),
                   static_cast<uint8_t>(sr / sw), static_cast<uint8_t>(sv / kernel.weightSum)};
  }

  // The region pixel's alpha acts only as a switch: 0 returns the source pixel widened to 16 bits,
  // and other values give the blurred result without blending by coverage. The vertical window
  // starts at working row y, one border above region row y.
  Pixel64 Output(int32_t x, int32_t y, Pixel64 region, Pixel32 own) const {
    if (region.alpha == 0) {
      return Pixel64{static_cast<uint16_t>(own.blue * 257), static_cast<uint16_t>(own.green * 257),
                     static_cast<uint16_t>(own.red * 257), static_cast<uint16_t>(own.alpha * 257)};
    }
    uint64_t sw = 0, sv = 0, sb = 0, sg = 0, sr = 0;
    for (int32_t j = 0; j < kernel.size; ++j) {
      const Pixel32 p = Horizontal(static_cast<size_t>(y + j), x);
      uint32_t v = kernel.weights[j] * p.alpha, w = v / 255;
      sv += v;
      sw += w;
      sb += w * p.blue;
      sg += w * p.green;
      sr += w * p.red;
    }
    if (sw == 0) return Pixel64{0, 0, 0, 0};
    // Multiplying by 257 before dividing keeps the fraction that 8 bits would lose. For a weight
    // of 39 on a value of 195 with weightSum 333, this gives 5869, whereas dividing first gives 22
    // * 257 = 5654.
    return Pixel64{static_cast<uint16_t>(sb * 257 / sw), static_cast<uint16_t>(sg * 257 / sw),
                   static_cast<uint16_t>(sr * 257 / sw),
                   static_cast<uint16_t>(sv * 257 / kernel.weightSum)};
  }
};

// Runs both passes as the filter does.
void RunBlur(const std::vector<Pixel32>& area, const std::vector<Pixel32>& own, Pixel64* region,
             int32_t width, int32_t height, const BlurKernel& kernel) {
  const size_t stride = static_cast<size_t>(width) + 2 * kernel.border;
  const size_t rows = static_cast<size_t>(height) + 2 * kernel.border;
  std::vector<Pixel32> b(stride * rows, Pixel32{0, 0, 0, 0});
  // The border rows above and below are blurred as well, and all of them before the vertical pass
  // starts, since output row y reads working rows y to y + 2 * border.
  for (size_t row = 0; row < rows; ++row) {
    BlurRowHorizontally(area.data() + row * stride, b.data() + row * stride, width, kernel);
  }
  // Allocated once for this width and kernel, then reused for each output row.
  BlurColumnSums sums;
  ASSERT_TRUE(sums.Allocate(width, kernel));
  for (int32_t y = 0; y < height; ++y) {
    BlurRowVertically(b.data(), stride, y, own.data() + static_cast<size_t>(y) * width,
                      region + static_cast<size_t>(y) * width, width, kernel, sums);
  }
}

TEST(BlurPasses, SingleBrightPixelWorkedByHand) {
  // Radius 5: weights 39, 255, 39. An opaque black area with one red pixel at region
  // (2, 2) of a 5 x 5 region.
  BlurKernel kernel;
  ASSERT_TRUE(MakeBlurKernel(5, 1.0, &kernel));
  const int32_t width = 5, height = 5;
  const size_t stride = width + 8;
  std::vector<Pixel32> area(stride * (height + 8), Pixel32{0, 0, 0, 255});
  // Region coordinates are shifted by the border of 4 in both directions to reach the area. Red is
  // the third channel in the expected pixels, after blue and green.
  area[(2 + 4) * stride + 2 + 4].red = 255;
  std::vector<Pixel32> own(25, Pixel32{0, 0, 0, 255});
  GuardedPixels out(std::vector<Pixel64>(25, Pixel64{0, 0, 0, 65535}));
  RunBlur(area, own, out.data(), width, height, kernel);
  // Horizontally the pixel gives 255 * 255 / 333 = 195 and 39 * 255 / 333 = 29 beside
  // it; vertically each is weighted again and expanded by 257.
  const uint16_t centre = 255 * 195 * 257 / 333;  // 38376
  const uint16_t side = 255 * 29 * 257 / 333;     // 5707
  // Differs from side although the kernel is the same both ways: the horizontal result is cut to 8
  // bits (29.8 becomes 29) before the vertical pass, while the vertical result keeps 16-bit
  // precision.
  const uint16_t above = 39 * 195 * 257 / 333;    // 5869
  const uint16_t diagonal = 39 * 29 * 257 / 333;  // 872
  EXPECT_EQ(out[2 * 5 + 2], (Pixel64{0, 0, centre, 65535}));
  EXPECT_EQ(out[2 * 5 + 1], (Pixel64{0, 0, side, 65535}));
  EXPECT_EQ(out[2 * 5 + 3], (Pixel64{0, 0, side, 65535}));
  EXPECT_EQ(out[1 * 5 + 2], (Pixel64{0, 0, above, 65535}));
  EXPECT_EQ(out[3 * 5 + 2], (Pixel64{0, 0, above, 65535}));
  EXPECT_EQ(out[1 * 5 + 1], (Pixel64{0, 0, diagonal, 65535}));
  // Two rows from the bright pixel the weight is already 0, so only the opaque black remains.
  EXPECT_EQ(out[0 * 5 + 2], (Pixel64{0, 0, 0, 65535}));
  EXPECT_EQ(centre, 38376);
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(BlurPasses, TransparentNeighbourhoodGivesZeroAndUncoveredKeepsSource) {
  BlurKernel kernel;
  ASSERT_TRUE(MakeBlurKernel(20, 1.0, &kernel));
  const int32_t width = 3, height = 2;
  const size_t stride = width + 2 * kernel.border;
  // The colours are nonzero under zero alpha, so a pass that failed to weight colour by alpha
  // would show them in the output.
  std::vector<Pixel32> area(stride * (height + 2 * kernel.border), Pixel32{200, 100, 50, 0});
  std::vector<Pixel32> own(6, Pixel32{255, 128, 1, 255});
  GuardedPixels out(std::vector<Pixel64>(6, Pixel64{9, 9, 9, 65535}));
  // Marks one pixel as uncovered; it must take its value from own, not from the transparent area.
  out[4].alpha = 0;
  RunBlur(area, own, out.data(), width, height, kernel);
  for (size_t i = 0; i < 6; ++i) {
    if (i == 4) {
      EXPECT_EQ(out[i], (Pixel64{65535, 32896, 257, 65535}));  // 8 bits times 257
    } else {
      EXPECT_EQ(out[i], (Pixel64{0, 0, 0, 0})) << i;
    }
  }
  EXPECT_TRUE(out.GuardsIntact());
}

TEST(BlurPasses, MatchReferenceOnRandomImages) {
  struct Case {
    int32_t setting;
    double scale;
    int32_t width;
    int32_t height;
  } cases[] = {{5, 1.0, 7, 6},
               {30, 1.0, 11, 4},
               {80, 1.0, 5, 9},
               {1, 1.0, 3, 3},
               // Weights summing beyond 65537: sums that need 64 bits.
               {800, 2.0, 3, 2}};
  uint32_t seed = 70;
  for (const auto& test : cases) {
    BlurKernel kernel;
    ASSERT_TRUE(MakeBlurKernel(test.setting, test.scale, &kernel));
    // The largest sum is weightSum * 255 * 257. At a weightSum of 65537 that is 65537 * 65535 =
    // 4294967295, exactly the largest 32-bit value, so only the setting of 800 must be reported as
    // too large.
    ASSERT_EQ(BlurSumsFitIn32Bits(kernel), test.setting != 800) << kernel.weightSum;
    const size_t stride = test.width + 2 * kernel.border;
    const size_t rows = test.height + 2 * kernel.border;
    const auto area = RandomImage32(stride * rows, ++seed);
    const auto own = RandomImage32(static_cast<size_t>(test.width) * test.height, ++seed);
    auto region = RandomImage(static_cast<size_t>(test.width) * test.height, ++seed);
    for (size_t i = 0; i < region.size(); i += 5) region[i].alpha = 0;
    GuardedPixels out(region);
    RunBlur(area, own, out.data(), test.width, test.height, kernel);
    // The reference reads the untouched region vector, because out holds its own copy whose alpha
    // the blur has overwritten.
    const Work reference{area, stride, kernel};
    for (int32_t y = 0; y < test.height; ++y) {
      for (int32_t x = 0; x < test.width; ++x) {
        const size_t i = static_cast<size_t>(y) * test.width + x;
        ASSERT_EQ(out[i], reference.Output(x, y, region[i], own[i]))
            << "setting " << test.setting << " at " << x << "," << y;
      }
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

#if KELV_VECTOR_KERNELS
// Runs both vector passes over the same inputs as RunBlur.
void RunVectorBlur(const std::vector<Pixel32>& area, const std::vector<Pixel32>& own,
                   Pixel64* region, int32_t width, int32_t height, const BlurKernel& kernel) {
  const size_t stride = static_cast<size_t>(width) + 2 * kernel.border;
  const size_t rows = static_cast<size_t>(height) + 2 * kernel.border;
  // Each working row holds four planes of step bytes, so row r starts at 4 * step * r. The same
  // step must go to both passes.
  const size_t step = BlurPlaneStep(width);
  // Filled with a nonzero byte, so padding that wrongly enters a sum can change the result instead
  // of passing as transparent black.
  std::vector<uint8_t> work(4 * step * rows, 0xBD);
  std::vector<uint8_t> scratch(4 * BlurScratchPlaneStep(width, kernel), 0xBD);
  for (size_t row = 0; row < rows; ++row) {
    BlurRowHorizontallyToPlanes(area.data() + row * stride, work.data() + 4 * step * row, step,
                                width, kernel, scratch.data());
  }
  for (int32_t y = 0; y < height; ++y) {
    BlurRowVerticallyFromPlanes(work.data(), step, y, own.data() + static_cast<size_t>(y) * width,
                                region + static_cast<size_t>(y) * width, width, kernel);
  }
}

// The vector passes against the per-pixel ones, over widths around every vector length,
// transparent patches (sums of 0), uncovered pixels and radii up to the largest whose sums
// fit in 32 bits.
void CompareVectorPasses() {
  struct Case {
    int32_t setting;
    double scale;
  } cases[] = {{1, 1.0}, {5, 1.0}, {30, 1.0}, {48, 1.0}, {80, 0.7}, {194, 1.0}, {990, 1.0}};
  uint32_t seed = 90;
  for (const auto& test : cases) {
    BlurKernel kernel;
    ASSERT_TRUE(MakeBlurKernel(test.setting, test.scale, &kernel));
    ASSERT_TRUE(BlurSumsFitIn32Bits(kernel)) << test.setting;
    for (int32_t width : {1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 64, 67, 130}) {
      const int32_t height = 3;
      const size_t stride = width + 2 * kernel.border;
      const size_t rows = height + 2 * kernel.border;
      auto area = RandomImage32(stride * rows, ++seed);
      // A transparent block, so that some columns sum to 0.
      for (size_t row = 0; row < rows; ++row) {
        // The block is two columns wider than the kernel, whose size is 2 * border + 1. The
        // windows of region columns 0 to 2 therefore lie wholly inside it and sum to 0, while
        // later columns mix transparent and random pixels. The stride check matters for widths
        // below 3.
        for (size_t x = 0; x < stride && x < 2 * static_cast<size_t>(kernel.border) + 3; ++x) {
          area[row * stride + x].alpha = 0;
        }
      }
      const auto own = RandomImage32(static_cast<size_t>(width) * height, ++seed);
      auto region = RandomImage(static_cast<size_t>(width) * height, ++seed);
      for (size_t i = 0; i < region.size(); i += 3) region[i].alpha = 0;
      // Both copies must start from the same region, since each run reads coverage from its own
      // copy before overwriting it.
      GuardedPixels expected(region), actual(region);
      RunBlur(area, own, expected.data(), width, height, kernel);
      RunVectorBlur(area, own, actual.data(), width, height, kernel);
      for (size_t i = 0; i < region.size(); ++i) {
        ASSERT_EQ(actual[i], expected[i])
            << "setting " << test.setting << " width " << width << " pixel " << i;
      }
      EXPECT_TRUE(actual.GuardsIntact());
    }
  }
}

TEST(BlurPasses, VectorPassesMatchPerPixelPasses) {
  // Every instruction set of this processor that the passes are built for.
  for (int64_t target : kelv::vector::RunnableTargets()) {
    // The choice outlives this call and applies to the vector calls that follow, so it must come
    // before the comparison.
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    CompareVectorPasses();
  }
  // Reached even after a mismatch: a failed ASSERT leaves only CompareVectorPasses, so the loop
  // goes on and the last forced target does not carry over into later tests.
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
