// Random noise kernel: draws from the process-wide generator, in channel order red,
// green, blue, only for covered pixels.
#include "colorfilters/random_noise.h"

#include <gtest/gtest.h>

#include "tests/colorfilters/pixel_test_support.h"
#include "win32/crt.h"

namespace kelv::test {
namespace {

// Pins down which generator values the noise kernel takes and how they become channels. Each draw
// from 0..32767 is stretched to 0..65535, so a draw of 1 becomes 2. The tests of the draws seed
// the shared generator, record its values, seed it again alike and run the kernel, which must then
// use the same sequence.
uint16_t Scaled(int r) {
  return static_cast<uint16_t>(static_cast<uint32_t>(r) * 65535 / 32767);
}

TEST(RandomNoiseKernel, DrawsRedGreenBlueInOrderForCoveredPixels) {
  std::vector<Pixel64> region = {{0, 0, 0, 65535}, {5, 5, 5, 0}, {0, 0, 0, 30000}};
  crt::srand(1234);
  std::vector<int> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(crt::rand());
  crt::srand(1234);
  GuardedPixels out(region);
  NoisePixels(out.data(), out.size(), 100, false);
  // Pixel64 lists blue first, so the third draw stands first here and the first draw, red, stands
  // third.
  EXPECT_EQ(out[0], (Pixel64{Scaled(draws[2]), Scaled(draws[1]), Scaled(draws[0]), 65535}));
  EXPECT_EQ(out[1], (Pixel64{5, 5, 5, 0}));  // coverage 0 draws nothing
  EXPECT_EQ(out[2], (Pixel64{Scaled(draws[5]), Scaled(draws[4]), Scaled(draws[3]), 30000}));
  EXPECT_TRUE(out.GuardsIntact());
  // Exactly six values were taken from the generator.
  crt::srand(1234);
  for (int i = 0; i < 6; ++i) crt::rand();
  const int next = crt::rand();
  crt::srand(1234);
  // The buffer is reused: at strength 100 the first run left the alphas at 65535, 0 and 30000, so
  // the same two pixels draw again.
  NoisePixels(out.data(), out.size(), 100, false);
  EXPECT_EQ(crt::rand(), next);
}

TEST(RandomNoiseKernel, MonochromaticUsesOneDrawForAllChannels) {
  crt::srand(99);
  const int first = crt::rand();
  crt::srand(99);
  GuardedPixels out(std::vector<Pixel64>{{0, 0, 0, 65535}});
  NoisePixels(out.data(), 1, 100, true);
  EXPECT_EQ(out[0], (Pixel64{Scaled(first), Scaled(first), Scaled(first), 65535}));
}

TEST(RandomNoiseKernel, StrengthScalesCoverage) {
  struct Case {
    int32_t strength;
    uint16_t coverage;
    uint16_t alpha;
  } cases[] = {
      {1, 65535, 655},     // a = 65535 / 100 = 655
      {1, 30000, 299},     // 30000 * 655 / 65535
      {50, 65535, 32767},  // a = 32767
      {100, 12345, 12345}, {0, 65535, 0},
  };
  for (const auto& test : cases) {
    GuardedPixels out(std::vector<Pixel64>{{0, 0, 0, test.coverage}});
    NoisePixels(out.data(), 1, test.strength, false);
    // The generator is not seeded here, so the colours are arbitrary and alpha alone is compared.
    EXPECT_EQ(out[0].alpha, test.alpha) << test.strength << " over " << test.coverage;
  }
}

TEST(RandomNoiseKernel, ScalesTheGeneratorsEnds) {
  EXPECT_EQ(Scaled(0), 0);
  EXPECT_EQ(Scaled(32767), 65535);
}

}  // namespace
}  // namespace kelv::test
