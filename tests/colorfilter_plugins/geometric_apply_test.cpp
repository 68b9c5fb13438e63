// Move, size and rotate through the module: the transform about the centre of the
// bounds, the fill choice from the five fill records, code 1000 and the status of
// PutPixels.
#include <gtest/gtest.h>

#include <vector>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

// Records go in stored order: horizontal, vertical, then the five fill records that AppendFill
// adds, seven in all. The range is only attached to each value here; nothing in this helper holds
// the value to it.
std::vector<SettingValue> MoveSettings(int32_t horizontal, int32_t vertical, int32_t mode,
                                       Pixel64 colour = {}) {
  std::vector<SettingValue> values = {IntegerRecord(horizontal, -4000, 4000),
                                      IntegerRecord(vertical, -4000, 4000)};
  AppendFill(values, mode, colour);
  return values;
}

// The third record is the lock flag of the option page, 0 here. The percentages are passed on as
// given, which lets a test store 0 although the record's minimum is 5.
std::vector<SettingValue> SizeSettings(int32_t horizontal, int32_t vertical, int32_t mode,
                                       Pixel64 colour = {}) {
  std::vector<SettingValue> values = {IntegerRecord(horizontal, 5, 6400),
                                      IntegerRecord(vertical, 5, 6400), IntegerRecord(0, 0, 1, 0)};
  AppendFill(values, mode, colour);
  return values;
}

// The angle is in degrees and the zoom in percent, so 100 keeps the size. Both are real records,
// where move and size use integers.
std::vector<SettingValue> RotateSettings(double angle, double zoom, int32_t mode,
                                         Pixel64 colour = {}) {
  std::vector<SettingValue> values = {RealRecord(angle, 0, 7200), RealRecord(zoom, 0.05, 10000)};
  AppendFill(values, mode, colour);
  return values;
}

TEST(GeometricApply, SettingCounts) {
  // Five fill records follow each filter's own: 2 + 5 for move and rotate, 3 + 5 for size. The
  // first std::pair is written out because it gives the list its element type; the bare braces
  // after it depend on that.
  for (auto [xx, expected] : {std::pair{kMove, 7u}, {kSize, 8u}, {kRotate, 7u}}) {
    Filter filter(xx);
    ASSERT_TRUE(filter);
    uint32_t count = 0;
    ASSERT_EQ(filter->GetSettingCount(&count), S_OK);
    EXPECT_EQ(count, expected);
  }
}

TEST(MoveApply, ZeroOffsetCopiesTheSourceExceptAlphaBelow256) {
  Filter move(kMove);
  ASSERT_EQ(move.Set(MoveSettings(0, 0, kFillClear)), S_OK);
  FakeCanvas host(12, 10, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kElevenSteps);
  // These two pixels sit on either side of the limit: alpha 255 comes out as an all-zero pixel,
  // colour included, while alpha 256 is copied unchanged.
  host.at(3, 4).alpha = 255;
  host.at(5, 5).alpha = 256;
  // Apply has to pass this exact value on; a plain S_OK would fail the check below.
  host.putPixelsResult = 0x1234;      // a success status of the host's own
  TestRegion region(1, 2, 11, 9, 0);  // coverage is not consulted
  region.SetBounds(0, 0, 12, 10);
  EXPECT_EQ(move.Apply(host, region), 0x1234);
  for (int32_t y = 2; y < 9; ++y) {
    for (int32_t x = 1; x < 11; ++x) {
      const Pixel64 expected = (x == 3 && y == 4) ? Pixel64{} : host.Source(x, y);
      EXPECT_EQ(region.at(x, y), expected) << x << "," << y;
    }
  }
  // The result must go back in a single call, and the same code must also be left in the region
  // structure.
  ASSERT_EQ(host.handedBack.size(), 1u);
  EXPECT_EQ(host.handedBack[0].code, kResultFinal);
  EXPECT_EQ(region.region.resultCode, kResultFinal);
  EXPECT_TRUE(region.GuardsIntact());
}

// Output x samples x - 10, so the first ten columns look left of the bounds and show what each
// fill mode does there. Wrapping adds the width of the bounds: x = 3 samples -7, which becomes 13.
TEST(MoveApply, FillModesForTheUncoveredStrip) {
  const Pixel64 colour{700, 800, 900, 65535};
  struct Case {
    int32_t mode;
    bool asksReplaceColour;
  } cases[] = {{kFillClear, false},
               {kFillKeep, false},
               {kFillColor, false},
               {kFillReplaceColor, true},
               {kFillWrap, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Filter move(kMove);
    // Ten pixels right (vertical 0), at scale 2 the setting 5 is doubled.
    ASSERT_EQ(move.Set(MoveSettings(5, 0, c.mode, colour)), S_OK);
    FakeCanvas host(30, 4, kCanvasInfoQuery);
    host.FillPattern(PatternAlpha::kOpaque);
    host.replace = Pixel64{1, 2, 3, 65535};
    TestRegion region(0, 0, 30, 4);
    // Columns 20 to 29 sample 10 to 19, which is inside the bounds, so they receive moved pixels
    // in every mode although they lie outside the bounds themselves.
    region.SetBounds(0, 0, 20, 4);  // the strip x >= 20 lies beyond the bounds
    region.region.scale = 2.0;
    ASSERT_EQ(move.Apply(host, region), S_OK);
    for (int32_t y = 0; y < 4; ++y) {
      for (int32_t x = 0; x < 30; ++x) {
        // This holds for x >= 10. For the uncovered columns the switch below replaces it, so each
        // mode needs a branch there.
        Pixel64 expected = host.Source(x - 10, y);
        if (x < 10) {
          switch (c.mode) {
            case kFillClear:
              expected = Pixel64{};
              break;
            case kFillKeep:
              expected = host.Source(x, y);
              break;
            case kFillColor:
              expected = colour;
              break;
            case kFillReplaceColor:
              expected = host.replace;
              break;
            default:
              expected = host.Source(x + 10, y);
              break;  // wrapped into 0..19
          }
        }
        if (c.mode == kFillWrap && x >= 10) expected = host.Source((x - 10) % 20, y);
        EXPECT_EQ(region.at(x, y), expected) << x << "," << y;
      }
    }
    // Only the presence of the call is compared, not how often it is made: the host is asked for
    // its replace colour in that one mode and left alone in the others.
    const bool asked = std::count(host.calls.begin(), host.calls.end(), "GetReplaceColor") > 0;
    EXPECT_EQ(asked, c.asksReplaceColour);
  }
}

// Output (x, y) samples (x, y + 3): row 4 takes row 7, while row 10 would need row 13 of a canvas
// with 12 rows and is therefore cleared.
TEST(MoveApply, PositiveVerticalMovesUp) {
  Filter move(kMove);
  ASSERT_EQ(move.Set(MoveSettings(0, 3, kFillClear)), S_OK);
  FakeCanvas host(6, 12, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kOpaque);
  TestRegion region(0, 0, 6, 12);
  ASSERT_EQ(move.Apply(host, region), S_OK);
  EXPECT_EQ(region.at(2, 4), host.Source(2, 7));
  EXPECT_EQ(region.at(2, 10), Pixel64{});  // nothing below to move up
}

TEST(SizeApply, TwoHundredPercentKeepsTheCentreAndSpreadsEachPixel) {
  Filter size(kSize);
  ASSERT_EQ(size.Set(SizeSettings(200, 200, kFillClear)), S_OK);
  FakeCanvas host(20, 20, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kOpaque);
  TestRegion region(0, 0, 20, 20);
  ASSERT_EQ(size.Apply(host, region), S_OK);
  // Output (x, y) samples ((x - 10) / 2 + 10, ...): the centre stays, even outputs hit
  // source pixels exactly, odd ones lie half way between two.
  EXPECT_EQ(region.at(10, 10), host.Source(10, 10));
  // Worked through: x = (14 - 10) / 2 + 10 = 12 and y = (6 - 10) / 2 + 10 = 8.
  EXPECT_EQ(region.at(14, 6), host.Source(12, 8));
  const Pixel64 a = host.Source(12, 8), b = host.Source(13, 8);
  const Pixel64 between = region.at(15, 6);
  // Output x = 15 samples 12.5, so both neighbours weigh 127 and the divisor is the sum of the
  // weights, 254. The division truncates: reds of 100 and 201 would give 150, not 151.
  EXPECT_EQ(between.red, static_cast<uint16_t>((127u * a.red + 127u * b.red) / 254u));
  EXPECT_EQ(between.alpha, 65535);
}

// Mapping output back to source divides by the scale, which 0% makes impossible. Set still accepts
// the value, so Apply has to refuse it, and does so before it requests any source pixels.
TEST(SizeApply, StoredZeroPercentHasNoInverseAndHandsNothingBack) {
  Filter size(kSize);
  ASSERT_EQ(size.Set(SizeSettings(0, 100, kFillClear)), S_OK);
  FakeCanvas host(8, 8, kCanvasInfoQuery);
  TestRegion region(0, 0, 8, 8);
  EXPECT_EQ(size.Apply(host, region), E_FAIL);
  EXPECT_TRUE(host.handedBack.empty());
  EXPECT_TRUE(host.requests.empty());
}

TEST(RotateApply, NinetyDegreesTurnsASquareSelectionOntoItself) {
  Filter rotate(kRotate);
  ASSERT_EQ(rotate.Set(RotateSettings(90, 100, kFillClear)), S_OK);
  FakeCanvas host(30, 30, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kOpaque);
  TestRegion region(4, 4, 24, 24);  // centre (14, 14)
  ASSERT_EQ(rotate.Apply(host, region), S_OK);
  // Output (x, y) samples (14 + (y - 14), 14 - (x - 14)) = (y, 28 - x).
  for (int32_t y = 4; y < 24; ++y) {
    for (int32_t x = 4; x < 24; ++x) {
      // For x = 4 the source row is 24, one below the selection but still on the 30-row canvas, so
      // a real pixel is expected and not the fill.
      EXPECT_EQ(region.at(x, y), host.Source(y, 28 - x)) << x << "," << y;
    }
  }
}

TEST(RotateApply, CornersOfANonSquareSelectionTakeTheFill) {
  Filter rotate(kRotate);
  const Pixel64 colour{5, 6, 7, 65535};
  ASSERT_EQ(rotate.Set(RotateSettings(90, 100, kFillColor, colour)), S_OK);
  FakeCanvas host(20, 10, kCanvasInfoQuery);
  host.FillPattern(PatternAlpha::kOpaque);
  TestRegion region(0, 0, 20, 10);  // centre (10, 5): output (x, y) samples (y + 5, 15 - x)
  ASSERT_EQ(rotate.Apply(host, region), S_OK);
  // The source is (2 + 5, 15 - 7) = (7, 8), the one point checked here that stays on the 20 x 10
  // canvas.
  EXPECT_EQ(region.at(7, 2), host.Source(7, 8));
  EXPECT_EQ(region.at(0, 0), colour);   // source row 15: beyond the canvas
  EXPECT_EQ(region.at(19, 9), colour);  // source column 14, row -4
  // This corner samples (5, -4), above the canvas.
  EXPECT_EQ(region.at(19, 0), colour);
}

// Set takes the 0 although the record's minimum is 0.05. As with a size of 0%, the transform has
// no inverse, so Apply fails and hands nothing back.
TEST(RotateApply, ZoomOfZeroFromStoredSettingsIsAFailure) {
  Filter rotate(kRotate);
  ASSERT_EQ(rotate.Set(RotateSettings(10, 0, kFillClear)), S_OK);
  FakeCanvas host(8, 8, kCanvasInfoQuery);
  TestRegion region(0, 0, 8, 8);
  EXPECT_EQ(rotate.Apply(host, region), E_FAIL);
  EXPECT_TRUE(host.handedBack.empty());
}

TEST(GeometricApply, DefaultsHandBackTheirRegion) {
  // Move 0, size 200%, rotate 0 at 100%: each fills the region and hands it back.
  for (uint8_t xx : {kMove, kSize, kRotate}) {
    // Set is not called, so Apply runs on the settings a new filter starts with.
    Filter filter(xx);
    FakeCanvas host(16, 16, kCanvasInfoQuery);
    host.FillPattern(PatternAlpha::kOpaque);
    TestRegion region(2, 2, 14, 14);
    // The cast makes a failure print the code as a number; a uint8_t would be streamed as a
    // character.
    ASSERT_EQ(filter.Apply(host, region), S_OK) << int{xx};
    ASSERT_EQ(host.handedBack.size(), 1u);
    EXPECT_EQ(host.handedBack[0].code, kResultFinal);
    EXPECT_EQ(region.at(8, 8), host.Source(8, 8)) << int{xx};  // the centre stays
  }
}

}  // namespace
}  // namespace kelv::test
