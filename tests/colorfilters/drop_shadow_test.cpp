// The drop shadow's pieces: the blur kernel, the two blur passes over the coverage and
// the composition of the shadow pixels.
#include "colorfilters/drop_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "support/fake_canvas.h"
#include "support/guarded_buffer.h"

namespace kelv::test {
namespace {

TEST(ShadowKernel, RadiusZeroIsOneTapOf47) {
  uint32_t taps[1] = {0xDEADBEEF};
  EXPECT_EQ(ShadowKernel(0, taps), 47u);  // trunc(255 exp(-1.69)) = trunc(47.05)
  EXPECT_EQ(taps[0], 47u);
}

TEST(ShadowKernel, TapsFollowTheFormulaAndAreOffCentre) {
  for (int64_t o : {1, 2, 5, 37}) {
    const int64_t n = 2 * o + 1;
    GuardedBuffer<uint32_t> taps(n, 0, 1);
    const uint64_t sum = ShadowKernel(o, taps.data());
    uint64_t expectedSum = 0;
    const double g = n / 2.0;
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t expected =
          static_cast<uint32_t>(255.0 * std::exp(-std::pow((i - g) * 1.3 / g, 2.0)));
      EXPECT_EQ(taps[i], expected) << "radius " << o << " tap " << i;
      expectedSum += expected;
    }
    EXPECT_EQ(sum, expectedSum);
    EXPECT_TRUE(taps.GuardsIntact()) << "wrote past the taps";
    // The centre G = o + 0.5 lies between taps o and o + 1, so the first tap is the
    // smallest: 47 at every radius.
    EXPECT_EQ(taps[0], 47u);
  }
}

std::vector<Pixel32> MaskOf(const std::vector<uint8_t>& alpha) {
  std::vector<Pixel32> mask(alpha.size());
  for (size_t i = 0; i < alpha.size(); ++i) mask[i] = Pixel32{0x11, 0x22, 0x33, alpha[i]};
  return mask;
}

TEST(BlurCoverage, RadiusZeroReproducesTheCoverage) {
  std::mt19937 random(7);
  std::vector<uint8_t> alpha(6 * 5);
  for (auto& a : alpha) a = static_cast<uint8_t>(random());
  std::vector<Pixel32> mask = MaskOf(alpha);
  uint32_t taps[1];
  const uint64_t sum = ShadowKernel(0, taps);
  BlurCoverage(mask.data(), 6, 5, 0, taps, sum);
  for (size_t i = 0; i < alpha.size(); ++i) {
    EXPECT_EQ(mask[i].green, alpha[i]) << i;
    EXPECT_EQ(mask[i].alpha, alpha[i]);
  }
}

TEST(BlurCoverage, MatchesASeparableReferenceInsideTheMargins) {
  const int64_t w = 13, h = 9, o = 2, n = 2 * o + 1;
  std::mt19937 random(11);
  std::vector<uint8_t> alpha(w * h);
  for (auto& a : alpha) a = random() % 3 == 0 ? 255 : static_cast<uint8_t>(random());
  std::vector<Pixel32> mask = MaskOf(alpha);
  std::vector<uint32_t> taps(n);
  const uint64_t sum = ShadowKernel(o, taps.data());
  BlurCoverage(mask.data(), w, h, o, taps.data(), sum);

  // Reference: horizontal then vertical, each sum floor-divided.
  std::vector<uint32_t> horizontal(w * h, 0);
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x + n <= w; ++x) {
      uint64_t s = 0;
      for (int64_t i = 0; i < n; ++i) s += taps[i] * alpha[y * w + x + i];
      horizontal[y * w + x + o] = static_cast<uint32_t>(s / sum);
    }
  }
  for (int64_t y = o; y < h - o; ++y) {
    for (int64_t x = o; x < w - o; ++x) {
      uint64_t s = 0;
      for (int64_t k = 0; k < n; ++k) s += taps[k] * horizontal[(y - o + k) * w + x];
      EXPECT_EQ(mask[y * w + x].green, s / sum) << x << "," << y;
      EXPECT_EQ(mask[y * w + x].red, horizontal[y * w + x]);
      EXPECT_EQ(mask[y * w + x].alpha, alpha[y * w + x]) << "the coverage stays";
    }
  }
}

TEST(ComposeShadow, ColourWhereBlurredAndNotHiddenByTheSelection) {
  // A 3 x 1 working mask; R at offset 0, R' at offset 1 (the shadow moved one right).
  const Pixel32 mask[4] = {
      {0, 200, 0, 255},  // b = 200 for R's pixel 0
      {0, 0, 0, 255},    // b = 0 for R's pixel 1; q = 255 for R''s pixel 0
      {0, 100, 0, 0},    // b = 100 for R's pixel 2; q = 0 for R''s pixel 1
      {0, 0, 0, 128},    // q = 128 for R''s pixel 2
  };
  const Pixel64 colour{1000, 2000, 3000, 65535};
  Pixel64 out[3] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
  ComposeShadow(mask, 4, 0, 0, 1, 0, 3, 1, colour, out);
  EXPECT_EQ(out[0], (Pixel64{}));  // q = 255: hidden under the selection
  EXPECT_EQ(out[1], (Pixel64{}));  // b = 0: no shadow
  // (255 - 128) * 100 * 65535 >> 16 = 12699.
  EXPECT_EQ(out[2], (Pixel64{1000, 2000, 3000, 12699}));
}

TEST(ComposeShadow, AlphaNeverExceeds65024) {
  const Pixel32 mask[2] = {{0, 255, 0, 0}, {0, 255, 0, 0}};
  Pixel64 out[1];
  ComposeShadow(mask, 2, 0, 0, 1, 0, 1, 1, Pixel64{65535, 65535, 65535, 65535}, out);
  EXPECT_EQ(out[0].alpha, 65024);
}

}  // namespace
}  // namespace kelv::test
