// The tone filters through their interface: default settings, settings changes and
// the documented arithmetic on real requests.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/colorfilter_plugins/filter_driver.h"
#include "win32/crt.h"

namespace kelv::test {
namespace {

// A canvas of one pixel value everywhere and a fully covered region over part of it.
struct Scene {
  // The region covers 3 by 2 pixels inside the 6 by 6 canvas. Apply writes its result over the
  // region, including the alpha that held the coverage, so tests that apply a filter repeatedly
  // build a new scene each time.
  explicit Scene(Pixel64 pixel, uint16_t coverage = 65535)
      : canvas(6, 6, kPaintColorQueries), region(1, 1, 4, 3, coverage) {
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 6; ++x) canvas.at(x, y) = pixel;
    }
  }
  // One pixel stands for the whole region, because both the canvas and the coverage are uniform.
  Pixel64 First() { return region.pixels()[0]; }
  FakeCanvas canvas;
  TestRegion region;
};

// Each colour channel becomes 65535 minus its value, for example 65535 - 10 = 65525. The alpha of
// the result is the coverage, and the source alpha of 40 plays no part.
TEST(InvertApply, DefaultPreservesTransparency) {
  Filter filter(kInvert);
  Scene scene(Pixel64{10, 20, 30, 40}, 65535);
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1001);
  EXPECT_EQ(scene.First(), (Pixel64{65525, 65515, 65505, 65535}));
}

TEST(InvertApply, WithoutPreservingInvertsAlphaToo) {
  Filter filter(kInvert);
  ASSERT_EQ(filter.Set({IntegerRecord(0, 0, 1)}), S_OK);
  Scene scene(Pixel64{10, 20, 30, 40}, 65535);
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // The result code changes with the setting: 1001 while transparency is preserved, 1000 once
  // alpha is inverted along with the colours (65535 - 40 = 65495).
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1000);
  EXPECT_EQ(scene.First(), (Pixel64{65525, 65515, 65505, 65495}));
}

TEST(GrayscaleApply, BlendScalesCoverage) {
  struct Case {
    int32_t blend;
    uint16_t coverage;
    uint16_t alpha;
  } cases[] = {{65535, 65535, 65535}, {0, 65535, 1}, {32768, 40000, 20001}, {-5, 65535, 1}};
  for (const auto& test : cases) {
    Filter filter(kGrayscale);
    ASSERT_EQ(filter.Set({IntegerRecord(test.blend, 0, 65535)}), S_OK);
    Scene scene(Pixel64{3, 4, 6, 0}, test.coverage);
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    EXPECT_EQ(scene.First(), (Pixel64{4, 4, 4, test.alpha})) << test.blend;
  }
}

TEST(BrightnessContrastApply, DefaultsLoseOneStepAndTableFollowsSettings) {
  // One filter object serves all three blocks on purpose. A table kept from an earlier setting
  // would show up as a wrong value in the second or third block.
  Filter filter(kBrightnessContrast);
  {
    Scene scene(Pixel64{0, 1, 40000, 9});
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    // At 50 and 50 the table lies one below the input, as 1 gives 0 and 40000 gives 39999, while 0
    // stays at 0.
    EXPECT_EQ(scene.First(), (Pixel64{0, 0, 39999, 65535}));
  }
  // Contrast 0: flat at the brightness.
  ASSERT_EQ(filter.Set({IntegerRecord(30, 0, 100), IntegerRecord(0, 0, 100)}), S_OK);
  {
    Scene scene(Pixel64{0, 1, 40000, 9});
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    // Without contrast the input no longer matters: 30 * 65535 / 100 is 19660 after rounding down.
    EXPECT_EQ(scene.First(), (Pixel64{19660, 19660, 19660, 65535}));
  }
  // Back to the defaults: the table is rebuilt.
  ASSERT_EQ(filter.Set({IntegerRecord(50, 0, 100), IntegerRecord(50, 0, 100)}), S_OK);
  {
    Scene scene(Pixel64{0, 1, 40000, 9});
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    EXPECT_EQ(scene.First(), (Pixel64{0, 0, 39999, 65535}));
  }
}

TEST(BrightnessContrastApply, OutOfRangeSettingsAreHeldToTheirRange) {
  Filter filter(kBrightnessContrast);
  // Brightness 1000 is taken as 100, contrast -5 as 0: flat at 65535.
  ASSERT_EQ(filter.Set({IntegerRecord(1000, 0, 100), IntegerRecord(-5, 0, 100)}), S_OK);
  Scene scene(Pixel64{0, 1, 40000, 9});
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  EXPECT_EQ(scene.First(), (Pixel64{65535, 65535, 65535, 65535}));
}

// The records come in the order red, green, blue, lock, while a pixel lists blue first. A setting
// is the gamma times 100.
TEST(GammaApply, EachChannelHasItsOwnTable) {
  Filter filter(kGamma);
  {
    // Gamma 1.00 by default: x or one less.
    Scene scene(Pixel64{16384, 16384, 16384, 0});
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    const Pixel64 p = scene.First();
    EXPECT_TRUE(p.blue == 16384 || p.blue == 16383);
    EXPECT_EQ(p.alpha, 65535);
  }
  // Red 2.00 (square root), green 0.50 (square), blue 1.00; the lock changes nothing here.
  ASSERT_EQ(filter.Set({IntegerRecord(200, 20, 500), IntegerRecord(50, 20, 500),
                        IntegerRecord(100, 20, 500), IntegerRecord(1, 0, 1)}),
            S_OK);
  Scene scene(Pixel64{65535, 32768, 16384, 0});
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // Red is the square root: 16384 is about a quarter of the range, and the result of 32767.75 is
  // cut to 32767. Green is the square, 32768 * 32768 / 65535 = 16384. Blue at 1.00 keeps 65535.
  EXPECT_EQ(scene.First(), (Pixel64{65535, 16384, 32767, 65535}));
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1003);
}

TEST(GammaApply, ValuesOutsideTheRangeDoNotBreakTheTables) {
  Filter filter(kGamma);
  // Zero and a negative gamma have no usable reciprocal as an exponent, so these settings must be
  // dealt with before the tables are built. The checks allow one step of rounding at the top and
  // do not fix which gamma is used instead.
  ASSERT_EQ(filter.Set({IntegerRecord(0, 20, 500), IntegerRecord(-100, 20, 500),
                        IntegerRecord(100000, 20, 500), IntegerRecord(0, 0, 1)}),
            S_OK);
  Scene scene(Pixel64{65535, 0, 65535, 0});
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // The ends of the range map to themselves at every gamma.
  const Pixel64 p = scene.First();
  EXPECT_EQ(p.green, 0);
  EXPECT_GE(p.red, 65534);
  EXPECT_GE(p.blue, 65534);
}

TEST(ColorizeApply, DefaultTintIsOpaqueRed) {
  Filter filter(kColorize);
  // The source alpha of 5 and the coverage of 0 differ, so the final alpha of 0 shows which of the
  // two survives at full blend.
  Scene scene(Pixel64{32768, 32768, 32768, 5}, 0);
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // Mid grey screens to the tint itself; the coverage (0) is not looked at or written.
  EXPECT_EQ(scene.First(), (Pixel64{0, 0, 65535, 0}));
}

TEST(ColorizeApply, BlendZeroCopiesTheSourceWithItsAlpha) {
  Filter filter(kColorize);
  // The fourth record is the blend. At 0 the tint of full red has no effect, and the source alpha
  // of 4 replaces the coverage of 65535, unlike at full blend, where the coverage stays.
  ASSERT_EQ(filter.Set({IntegerRecord(65535, 0, 65535), IntegerRecord(0, 0, 65535),
                        IntegerRecord(0, 0, 65535), IntegerRecord(0, 0, 65535)}),
            S_OK);
  Scene scene(Pixel64{1, 2, 3, 4}, 65535);
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  EXPECT_EQ(scene.First(), (Pixel64{1, 2, 3, 4}));
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1003);
}

// Builds the six records in the order the filter reads them: amount, mode, then red, green, blue
// and alpha. Pixel64 lists blue first, so the channels are taken by name here. The limits travel
// with the records, but a mode beyond 3 is still accepted by Set.
std::vector<SettingValue> FadeSettings(double amount, int32_t mode, Pixel64 colour) {
  return {RealRecord(amount, 0.0, 1.0),         IntegerRecord(mode, 0, 3),
          IntegerRecord(colour.red, 0, 65535),  IntegerRecord(colour.green, 0, 65535),
          IntegerRecord(colour.blue, 0, 65535), IntegerRecord(colour.alpha, 0, 65535)};
}

TEST(FadeApply, DefaultFadesHalfWayTowardTransparency) {
  Filter filter(kFade);
  Scene scene(Pixel64{10, 20, 30, 40000}, 65535);
  // Mode 0 lowers only the alpha and leaves the colour as it was. The factor o is the share of the
  // source that is kept.
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // o = trunc(0.5 * 65535) = 32767: alpha 32767 * 40000 / 65535.
  EXPECT_EQ(scene.First(), (Pixel64{10, 20, 30, 19999}));
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1000);
}

TEST(FadeApply, AmountEndsInModeZero) {
  for (double amount : {0.0, 1.0}) {
    Filter filter(kFade);
    ASSERT_EQ(filter.Set(FadeSettings(amount, 0, Pixel64{})), S_OK);
    Scene scene(Pixel64{10, 20, 30, 40000}, 65535);
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    // At amount 0 the whole source alpha is kept, and at amount 1 none of it, with no rounding
    // step left over at either end.
    EXPECT_EQ(scene.First().alpha, amount == 0.0 ? 40000 : 0);
  }
}

TEST(FadeApply, TowardTheSettingsColourTheReplaceColourOrTransparentBlack) {
  struct Case {
    int32_t mode;
    Pixel64 expected;
    bool asksReplace;
  } cases[] = {
      // All the way (amount 1) at full coverage gives the target itself.
      {2, {300, 200, 100, 65535}, false},  // settings: red 100, green 200, blue 300
      {3, {7, 8, 9, 10}, true},            // the host's replace colour
      {1, {0, 0, 0, 0}, false},            // a mode the page never offers
      {9, {0, 0, 0, 0}, false},
  };
  for (const auto& test : cases) {
    Filter filter(kFade);
    ASSERT_EQ(filter.Set(FadeSettings(1.0, test.mode, Pixel64{300, 200, 100, 65535})), S_OK);
    Scene scene(Pixel64{10, 20, 30, 40000}, 65535);
    // The replace colour is set for every case, so a mode that wrongly fell back on it would fail
    // on the pixel too.
    scene.canvas.replace = Pixel64{7, 8, 9, 10};
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    EXPECT_EQ(scene.First(), test.expected) << "mode " << test.mode;
    // The host may be asked for its replace colour in mode 3 only. The recorded calls are searched
    // because the filter makes other calls as well.
    const bool asked = std::find(scene.canvas.calls.begin(), scene.canvas.calls.end(),
                                 "GetReplaceColor") != scene.canvas.calls.end();
    EXPECT_EQ(asked, test.asksReplace) << "mode " << test.mode;
  }
}

// Stored records are not trusted: a NaN amount fades nothing, and a colour record of
// another kind counts as 0, whatever the colour's initial value.
TEST(FadeApply, NaNAmountKeepsTheSourceAndOtherKindsOfColourRecordCountAsZero) {
  {
    Filter filter(kFade);
    // NaN has to act like amount 0; the alpha of 40000 would change if it were multiplied into the
    // result.
    ASSERT_EQ(filter.Set(FadeSettings(std::nan(""), 0, Pixel64{})), S_OK);
    Scene scene(Pixel64{10, 20, 30, 40000}, 65535);
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    EXPECT_EQ(scene.First(), (Pixel64{10, 20, 30, 40000}));
  }
  {
    Filter filter(kFade);
    std::vector<SettingValue> settings = FadeSettings(1.0, 2, Pixel64{300, 200, 100, 65535});
    // Index 5 is the last record that FadeSettings builds. The alpha it replaces was 65535, so the
    // expected 0 shows that the empty record is not skipped.
    settings[5] = SettingValue{};  // alpha: an empty record
    ASSERT_EQ(filter.Set(settings), S_OK);
    Scene scene(Pixel64{10, 20, 30, 40000}, 65535);
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
    EXPECT_EQ(scene.First(), (Pixel64{300, 200, 100, 0}));
  }
}

TEST(FadeApply, PartialCoverageBlendsWithTheSource) {
  Filter filter(kFade);
  ASSERT_EQ(filter.Set(FadeSettings(0.5, 2, Pixel64{0, 0, 65535, 0})), S_OK);
  Scene scene(Pixel64{65535, 65535, 0, 65535}, 32768);
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  // x = (s * 32767 + t * 32768) / 65535, then (x * 32768 + 32767 * s) / 65535.
  EXPECT_EQ(scene.First(), (Pixel64{49150, 49150, 16384, 49150}));
}

TEST(RandomNoiseApply, DrawsFromTheSharedGeneratorAndKeepsThePresetCode) {
  Filter filter(kNoise);
  FakeCanvas canvas(4, 4, kPaintColorQueries);
  TestRegion region(0, 0, 2, 1, 65535);
  // The filter sets no code of its own, so the one placed in the region beforehand must come back.
  region.region.resultCode = 1003;
  crt::srand(77);
  // The expected draws are taken first, then the same seed is set again so that Apply repeats
  // them. Nothing else may draw from the generator in between. A braced list is evaluated from
  // left to right, which keeps the draws in order.
  const int r[6] = {crt::rand(), crt::rand(), crt::rand(), crt::rand(), crt::rand(), crt::rand()};
  crt::srand(77);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  // Maps a draw of 0 to 32767 onto the full 16-bit range. The largest product, 32767 * 65535 =
  // 2147385345, still fits a 32-bit int.
  auto scaled = [](int v) { return static_cast<uint16_t>(v * 65535 / 32767); };
  // Strength 50 by default: a = 32767.
  EXPECT_EQ(region.local(0, 0), (Pixel64{scaled(r[2]), scaled(r[1]), scaled(r[0]), 32767}));
  EXPECT_EQ(region.local(1, 0), (Pixel64{scaled(r[5]), scaled(r[4]), scaled(r[3]), 32767}));
  ASSERT_EQ(canvas.handedBack.size(), 1u);
  EXPECT_EQ(canvas.handedBack[0].code, 1003);
  // Noise does not depend on the source, so the bitmap must not be requested.
  EXPECT_TRUE(canvas.requests.empty());
}

TEST(RandomNoiseApply, MonochromaticAndStrengthOne) {
  Filter filter(kNoise);
  ASSERT_EQ(filter.Set({IntegerRecord(1, 1, 100), IntegerRecord(1, 0, 1)}), S_OK);
  FakeCanvas canvas(4, 4, kPaintColorQueries);
  TestRegion region(0, 0, 1, 1, 65535);
  crt::srand(5);
  const int first = crt::rand();
  crt::srand(5);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  const auto v = static_cast<uint16_t>(first * 65535 / 32767);
  // A single draw fills all three channels. Strength 1 gives an alpha of 1 * 65535 / 100 = 655.
  EXPECT_EQ(region.local(0, 0), (Pixel64{v, v, v, 655}));
}

}  // namespace
}  // namespace kelv::test
