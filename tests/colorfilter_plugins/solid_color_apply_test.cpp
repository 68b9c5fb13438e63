// The solid color filter through its interface: which colour it asks for, when it
// reads the bitmap, and what it hands back.
#include <gtest/gtest.h>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

// One row describes a uniform canvas and a region of uniform coverage, so a single expected value
// holds for every pixel of the region. An expected colour of 0xDEAD, 0xBEEF, 0xD00D means that the
// filter left the region's starting colour alone.
struct SolidCase {
  const char* name;
  uint32_t flags;
  Pixel64 colour;
  uint16_t coverage;
  Pixel64 source;
  bool handedBack;
  // The code also tells whether the source is read: 1004 goes with exactly one bitmap request, and
  // other values with none. A row that hands nothing back uses 0.
  int32_t code;
  Pixel64 expected;
  const char* colourCall;
};

// Test names and failure messages show the case by its name.
void PrintTo(const SolidCase& test, std::ostream* out) {
  *out << test.name;
}

// Code 1004 appears only for half-transparent paint without the alternate flag, the one path that
// mixes with the source. Alternate paint stays at 1002 even when half transparent. In the mixed
// rows alpha is paint alpha times coverage, 32768 * 30000 / 65535 = 15000, and the opaque mix
// gives red (2000 * 32768 + 1001 * 32767) / 65535 = 1500.
const SolidCase kSolidCases[] = {
    // Opaque: the colour everywhere, the coverage kept.
    {"OpaqueOverCovered",
     0,
     {10, 20, 30, 65535},
     40000,
     {1, 1, 1, 65535},
     true,
     1002,
     {10, 20, 30, 40000},
     "GetColor"},
    {"OpaqueOverUncovered",
     0,
     {10, 20, 30, 65535},
     0,
     {1, 1, 1, 65535},
     true,
     1002,
     {10, 20, 30, 0},
     "GetColor"},
    {"AlternateOpaque",
     1,
     {10, 20, 30, 65535},
     0,
     {1, 1, 1, 65535},
     true,
     1002,
     {10, 20, 30, 0},
     "GetAlternateColor"},
    // Alternate with alpha 32768: alpha = 32768 * m / 65535; coverage 0 untouched.
    {"AlternateHalfFullCoverage",
     1,
     {10, 20, 30, 32768},
     65535,
     {1, 1, 1, 65535},
     true,
     1002,
     {10, 20, 30, 32768},
     "GetAlternateColor"},
    {"AlternateHalfNoCoverage",
     1,
     {10, 20, 30, 32768},
     0,
     {1, 1, 1, 65535},
     true,
     1002,
     {0xDEAD, 0xBEEF, 0xD00D, 0},
     "GetAlternateColor"},
    // Half-transparent paint over a transparent source: the paint colour exactly.
    {"HalfOverTransparent",
     0,
     {1000, 2000, 3000, 32768},
     65535,
     {500, 600, 700, 0},
     true,
     1004,
     {1000, 2000, 3000, 32768},
     "GetColor"},
    {"HalfOverTransparentPartial",
     0,
     {1000, 2000, 3000, 32768},
     30000,
     {500, 600, 700, 0},
     true,
     1004,
     {1000, 2000, 3000, 15000},
     "GetColor"},
    // Over an opaque source: the even mix, rounded down.
    {"HalfOverOpaque",
     0,
     {0, 65535, 2000, 32768},
     65535,
     {65535, 0, 1001, 65535},
     true,
     1004,
     {32767, 32768, 1500, 32768},
     "GetColor"},
    // Transparent paint: nothing at all is handed back.
    {"TransparentPaint",
     0,
     {10, 20, 30, 0},
     65535,
     {1, 1, 1, 65535},
     false,
     0,
     {0xDEAD, 0xBEEF, 0xD00D, 65535},
     "GetColor"},
};

class SolidColorApply : public ::testing::TestWithParam<SolidCase> {};

TEST_P(SolidColorApply, PaintsAsDocumented) {
  const SolidCase& test = GetParam();
  Filter filter(kSolidColor);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(8, 8, kPaintColorQueries);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) canvas.at(x, y) = test.source;
  }
  // The colour that should not be asked for is set to 9 in every channel, so a filter that picks
  // the wrong one fails on the pixels as well as on the recorded call.
  canvas.color = test.flags ? Pixel64{9, 9, 9, 9} : test.colour;
  canvas.alternate = test.flags ? test.colour : Pixel64{9, 9, 9, 9};
  TestRegion region(2, 3, 6, 5, test.coverage);
  EXPECT_EQ(filter.Apply(canvas, region, test.flags), S_OK);
  ASSERT_FALSE(canvas.calls.empty());
  // The colour has to be fetched first, because its alpha decides whether the source is needed at
  // all.
  EXPECT_EQ(canvas.calls[0], test.colourCall);
  const bool reads = test.code == 1004;
  EXPECT_EQ(canvas.requests.size(), reads ? 1u : 0u);
  // This has to be an assertion that stops the test, as the next step reads the first entry.
  ASSERT_EQ(canvas.handedBack.size(), test.handedBack ? 1u : 0u);
  if (test.handedBack) {
    EXPECT_EQ(canvas.handedBack[0].code, test.code);
  }
  for (size_t i = 0; i < region.count(); ++i) ASSERT_EQ(region.pixels()[i], test.expected) << i;
  EXPECT_TRUE(region.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Cases, SolidColorApply, ::testing::ValuesIn(kSolidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SolidColorApplyEdges, EmptyRegionWithHalfPaintStillReadsAndHandsBack1004) {
  Filter filter(kSolidColor);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(8, 8, kPaintColorQueries);
  canvas.color = Pixel64{1, 2, 3, 32768};
  // Left equals right, so the region has three rows of no width. The path depends on the paint
  // alone: with no pixel to write, the bitmap is still requested once and the result handed back.
  TestRegion region(4, 4, 4, 7);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  EXPECT_EQ(canvas.requests.size(), 1u);
  ASSERT_EQ(canvas.handedBack.size(), 1u);
  EXPECT_EQ(canvas.handedBack[0].code, 1004);
  EXPECT_TRUE(region.GuardsIntact());
}

TEST(SolidColorApplyEdges, IgnoresFlagBitsOtherThanAlternate) {
  Filter filter(kSolidColor);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(4, 4, kPaintColorQueries);
  canvas.color = Pixel64{7, 8, 9, 65535};
  TestRegion region(0, 0, 2, 2);
  // Every bit but the lowest is set. Only the lowest one selects the alternate colour, so the
  // filter has to test that bit instead of comparing the flags with zero.
  EXPECT_EQ(filter.Apply(canvas, region, 0xFFFFFFFE), S_OK);
  EXPECT_EQ(canvas.calls[0], "GetColor");
  // Opaque paint keeps the coverage, so the alpha of 65535 is the one the region had by default.
  EXPECT_EQ(region.local(1, 1), (Pixel64{7, 8, 9, 65535}));
}

}  // namespace
}  // namespace kelv::test
