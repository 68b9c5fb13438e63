// Dilate and erode: maximum and minimum over the pixel and its four direct neighbours.
#include "colorfilters/dilate_erode.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/colorfilters/pixel_test_support.h"

#if KELV_VECTOR_KERNELS
#include "colorfilters/vector_dispatch.h"
#endif

namespace kelv::test {
namespace {

// A 3 x 3 region inside a 5 x 5 source whose centre pixel differs from the rest.
std::vector<Pixel64> Spot(Pixel64 background, Pixel64 spot) {
  // The 25 pixels are the 3 x 3 region plus a border one pixel wide, so that region pixels at the
  // edge have four neighbours to read too.
  std::vector<Pixel64> source(25, background);
  // Row 2, column 2 counted with the border is region pixel (1, 1), which is out[4].
  source[2 * 5 + 2] = spot;
  return source;
}

TEST(DilateErodeKernel, SpotSpreadsToDirectNeighboursOnly) {
  const Pixel64 dark{100, 200, 300, 17};
  const Pixel64 bright{60000, 50000, 40000, 99};
  // Pixels 1, 3, 5 and 7 share a side with the spot and pixel 4 is the spot itself; the corners
  // touch it only diagonally and must keep the background.
  const bool cross[9] = {false, true, false, true, true, true, false, true, false};
  struct Case {
    void (*kernel)(const Pixel64*, Pixel64*, int32_t, int32_t);
    Pixel64 background, spot;
  } cases[] = {{DilatePixels, dark, bright}, {ErodePixels, bright, dark}};
  for (const auto& test : cases) {
    const auto source = Spot(test.background, test.spot);
    // The kernel reads the coverage from the alpha already in the output, so it has to be set
    // before the call.
    GuardedPixels out(std::vector<Pixel64>(9, Pixel64{0, 0, 0, 65535}));
    out[8].alpha = 0;  // coverage 0: untouched
    test.kernel(source.data(), out.data(), 3, 3);
    for (int i = 0; i < 8; ++i) {
      // Dilate gets a bright spot on dark and erode a dark one on bright, so the spot wins under
      // both kernels and one expectation serves both.
      const Pixel64& want = cross[i] ? test.spot : test.background;
      EXPECT_EQ(out[i], (Pixel64{want.blue, want.green, want.red, 65535})) << i;
    }
    EXPECT_EQ(out[8], (Pixel64{0, 0, 0, 0}));
    EXPECT_TRUE(out.GuardsIntact());
  }
}

TEST(DilateErodeKernel, ChannelsArePickedSeparately) {
  // The maximum of each channel may come from a different neighbour.
  std::vector<Pixel64> source(9, Pixel64{0, 0, 0, 0});
  source[1] = Pixel64{5, 0, 0, 0};  // above
  source[3] = Pixel64{0, 6, 0, 0};  // left
  source[5] = Pixel64{0, 0, 7, 0};  // right
  source[7] = Pixel64{0, 0, 0, 8};  // below: alpha plays no part
  // Coverage 1 is barely above zero, yet the colours must arrive in full as 5, 6, 7: the coverage
  // decides whether a pixel is written and does not blend it.
  GuardedPixels out(std::vector<Pixel64>{{9, 9, 9, 1}});
  DilatePixels(source.data(), out.data(), 1, 1);
  EXPECT_EQ(out[0], (Pixel64{5, 6, 7, 1}));
}

TEST(DilateErodeKernel, MatchReferenceOnRandomImage) {
  const int32_t width = 11, height = 8;
  const size_t stride = width + 2;
  const auto source = RandomImage(stride * (height + 2), 91);
  auto region = RandomImage(static_cast<size_t>(width) * height, 92);
  // Width 11 is no multiple of 4, so the uncovered pixels shift from row to row: columns 0, 4, 8
  // in row 0, then 1, 5, 9 in row 1.
  for (size_t i = 0; i < region.size(); i += 4) region[i].alpha = 0;
  for (bool dilate : {true, false}) {
    GuardedPixels out(region);
    (dilate ? DilatePixels : ErodePixels)(source.data(), out.data(), width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(y) * width + x;
        Pixel64 expected = region[i];
        if (expected.alpha != 0) {
          // The + 1 on both axes skips the border, so for region pixel (0, 0) the neighbours above
          // and to the left come from source row 0 and column 0.
          auto at = [&](int dx, int dy) { return source[(y + 1 + dy) * stride + x + 1 + dx]; };
          const Pixel64 n[5] = {at(0, 0), at(0, -1), at(-1, 0), at(1, 0), at(0, 1)};
          auto pick = [&](uint16_t Pixel64::*c) {
            uint16_t v = n[0].*c;
            for (const Pixel64& p : n) v = dilate ? std::max(v, p.*c) : std::min(v, p.*c);
            return v;
          };
          expected.blue = pick(&Pixel64::blue);
          expected.green = pick(&Pixel64::green);
          expected.red = pick(&Pixel64::red);
        }
        ASSERT_EQ(out[i], expected) << x << "," << y;
      }
    }
    EXPECT_TRUE(out.GuardsIntact());
  }
}

#if KELV_VECTOR_KERNELS
TEST(DilateErodeKernel, VectorKernelsMatchPerPixelKernels) {
  using Kernel = void (*)(const Pixel64*, Pixel64*, int32_t, int32_t);
  const std::pair<Kernel, Kernel> kernels[] = {{DilatePixels, DilatePixelsVector},
                                               {ErodePixels, ErodePixelsVector}};
  uint32_t seed = 60;
  for (int64_t target : kelv::vector::RunnableTargets()) {
    kelv::vector::ChooseTargetForTest(target);
    SCOPED_TRACE(kelv::vector::TargetName(target));
    // Widths just below, at and above powers of two exercise whole vectors as well as the leftover
    // pixels at the end of a row.
    for (int32_t width : {1, 2, 3, 4, 5, 8, 9, 17, 33}) {
      const int32_t height = 3;
      const auto source = RandomImage(static_cast<size_t>(width + 2) * (height + 2), ++seed);
      auto region = RandomImage(static_cast<size_t>(width) * height, ++seed);
      for (size_t i = 0; i < region.size(); i += 3) region[i].alpha = 0;
      for (const auto& [plain, vector] : kernels) {
        // The kernels work in place, with coverage going in and colours coming out, so each one
        // needs its own copy of the same region.
        GuardedPixels expected(region), actual(region);
        plain(source.data(), expected.data(), width, height);
        vector(source.data(), actual.data(), width, height);
        for (size_t i = 0; i < region.size(); ++i) {
          ASSERT_EQ(actual[i], expected[i]) << "width " << width << " pixel " << i;
        }
        EXPECT_TRUE(actual.GuardsIntact());
      }
    }
  }
  kelv::vector::ChooseTargetForTest(0);
}
#endif

}  // namespace
}  // namespace kelv::test
