// Gamma tables: trunc(x^p * (1 / 65535^p) * 65535) with p = 1 / (value * 0.01).
#include "colorfilters/gamma_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelv::test {
namespace {

// Builds the table for a gamma given in hundredths, with one marker entry before and one after the
// 65536 real ones. Both must survive the build, and they are cut off again so that index x is the
// entry for input x.
std::vector<uint16_t> Build(int32_t value) {
  std::vector<uint16_t> table(65538, 0xBDBD);
  BuildGammaTable(value, table.data() + 1);
  EXPECT_EQ(table.front(), 0xBDBD);
  EXPECT_EQ(table.back(), 0xBDBD);
  return std::vector<uint16_t>(table.begin() + 1, table.end() - 1);
}

TEST(GammaTable, OneIsIdentityUpToRealRounding) {
  std::vector<uint16_t> t = Build(100);
  const double k = 1.0 / 65535.0;
  int fallsShort = 0;
  for (int32_t x = 0; x <= 65535; ++x) {
    // At gamma 1 the exponent is 1, so this is the general formula with the powers dropped; the
    // order of the multiplications is kept because it decides how the result rounds.
    ASSERT_EQ(t[x], static_cast<uint16_t>(x * k * 65535.0)) << x;
    ASSERT_TRUE(t[x] == x || t[x] == x - 1) << x;
    if (t[x] != x) ++fallsShort;
  }
  // x * (1 / 65535) * 65535 is not always exact in doubles.
  EXPECT_GT(fallsShort, 0);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[65535], 65535);
}

TEST(GammaTable, MatchesFormulaAcrossTheRange) {
  for (int32_t value : {20, 45, 99, 101, 220, 500}) {
    std::vector<uint16_t> t = Build(value);
    const double p = 1.0 / (value * 0.01);
    const double k = 1.0 / std::pow(65535.0, p);
    // Steps of 13 end at 65533, so the last entry is not visited here and gets its own check
    // below.
    for (int32_t x = 0; x <= 65535; x += 13) {
      ASSERT_EQ(t[x], static_cast<uint16_t>(std::trunc(std::pow(x, p) * k * 65535.0)))
          << value << " at " << x;
    }
    EXPECT_EQ(t[0], 0) << value;
    // The power times its reciprocal can round to just under 1, and truncation then yields 65534.
    EXPECT_GE(t[65535], 65534) << value;
  }
}

struct GammaCase {
  // Gamma in hundredths: 200 is gamma 2.00, which makes the exponent 0.5.
  int32_t value;
  int32_t x;
  uint16_t expected;
};

TEST(GammaTable, EntriesWorkedByHand) {
  const GammaCase cases[] = {
      // Gamma 2.00: the square root; sqrt(16384 / 65535) * 65535 = 128 * sqrt(65535) = 32767.75.
      {200, 16384, 32767},
      // Gamma 0.50: the square; (32768 / 65535)^2 * 65535 = 16384.25.
      {50, 32768, 16384},
      {50, 1, 0},
  };
  for (const GammaCase& test : cases) {
    EXPECT_EQ(Build(test.value)[test.x], test.expected) << test.value << " at " << test.x;
  }
}

}  // namespace
}  // namespace kelv::test
