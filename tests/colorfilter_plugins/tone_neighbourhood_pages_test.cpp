// The option pages of the tone and neighbourhood filters, through the plug-in interface
// and the host's page site: the records a fresh page stores, its labels, loading and
// storing settings, and each page's own behaviour (gamma's lock, colorize's colour
// control, fade's fill control, emboss's conversions).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/page_fixture.h"
#include "tests/colorfilter_plugins/filter_driver.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/user.h"

namespace kelv::test {
namespace {

using host::ComPtr;

// Control ids of the pages (the templates in the module's resources).
enum : int {
  kBrightness = 1051,
  kContrast = 1052,
  kBrightnessLabel = 1053,
  kContrastLabel = 1054,
  kSharpenSlider = 1058,
  kSharpenLabel = 1059,
  kSmudgeSlider = 1060,
  kSmudgeLabel = 1061,
  kGammaRed = 1062,
  kGammaRedLabel = 1063,
  kGammaGreen = 1064,
  kGammaGreenLabel = 1065,
  kGammaLock = 1066,
  kGammaBlue = 1068,
  kGammaBlueLabel = 1069,
  kEmbossGray = 1080,
  kEmbossStrength = 1081,
  kEmbossStrengthLabel = 1082,
  kEmbossBlend = 1083,
  kEmbossBlendLabel = 1084,
  kGrayBlend = 1086,
  kGrayBlendLabel = 1087,
  kNoiseSlider = 1133,
  kNoiseLabel = 1134,
  // This id and the one of the fade target mark places where the host puts a control of its own,
  // so the tests reach them through the page site by id.
  kColorizeColor = 1155,
  kGaussianSlider = 1178,
  kGaussianLabel = 1179,
  kFadeSlider = 1181,
  kFadeLabel = 1182,
  kFadeTarget = 1184,
  kNoiseMono = 1187,
  kInvertPreserve = 1188,
};

// Pages of this family fit a host window of 200 x 260 pixels.
class FilterPageTest : public PluginPageTest {
 protected:
  FilterPageTest() : PluginPageTest(200, 260) {}
};

// A record lists its kind (1 integer, 3 real), value, minimum, maximum and whether it is
// continuous, which is 0 for check boxes and modes. An integer cannot be NaN, so the NAN entries
// of fade name no expected number. Labels are derived from the value: gamma 100 reads 1.00, a blur
// of 5 reads 0.500, and brightness 50 reads 2 * 50 - 100 = 0%.
const FreshPage kFreshPages[] = {
    {"Invert", kInvert, {{1, 1, 0, 1, 0}}, {}},
    {"Grayscale", kGrayscale, {{1, 65535, 0, 65535, 1}}, {{kGrayBlendLabel, "100%"}}},
    {"BrightnessContrast",
     kBrightnessContrast,
     {{1, 50, 0, 100, 1}, {1, 50, 0, 100, 1}},
     {{kBrightnessLabel, "0%"}, {kContrastLabel, "0%"}}},
    {"Gamma",
     kGamma,
     {{1, 100, 20, 500, 1}, {1, 100, 20, 500, 1}, {1, 100, 20, 500, 1}, {1, 0, 0, 1, 0}},
     {{kGammaRedLabel, "1.00"}, {kGammaGreenLabel, "1.00"}, {kGammaBlueLabel, "1.00"}}},
    {"Colorize",
     kColorize,
     {{1, 65535, 0, 65535, 1}, {1, 0, 0, 65535, 1}, {1, 0, 0, 65535, 1}, {1, 65535, 0, 65535, 1}},
     {}},
    {"Fade",
     kFade,
     {{3, 0.5, 0.0, 1.0, 1},
      {1, 0, 0, 5, 0},  // the first mode the choice mask offers
      {1, NAN, 0, 65535, 1},
      {1, NAN, 0, 65535, 1},
      {1, NAN, 0, 65535, 1},
      {1, NAN, 0, 65535, 1}},
     {{kFadeLabel, "50%"}}},
    {"RandomNoise", kNoise, {{1, 50, 1, 100, 1}, {1, 0, 0, 1, 0}}, {{kNoiseLabel, "50%"}}},
    {"Emboss",
     kEmboss,
     {{3, 1.0, 100.0, 10000.0, 1}, {1, 65535, 0, 65535, 1}, {1, 1, 0, 1, 0}},
     {{kEmbossStrengthLabel, "1.00"}, {kEmbossBlendLabel, "100%"}}},
    {"Smudge", kSmudge, {{1, 50, 1, 100, 1}}, {{kSmudgeLabel, "50%"}}},
    {"GaussianBlur", kGaussianBlur, {{1, 5, 0, 250, 1}}, {{kGaussianLabel, "0.500"}}},
    {"Sharpen", kSharpen, {{1, 50, 1, 100, 1}}, {{kSharpenLabel, "50%"}}},
};

class FreshFilterPage : public FilterPageTest, public testing::WithParamInterface<FreshPage> {};

TEST_P(FreshFilterPage, StoresItsInitialControlsAndShowsTheirLabels) {
  const FreshPage& test = GetParam();
  Open(test.xx);
  EXPECT_EQ(GetDlgCtrlID(page_), 0);
  // The helper's fatal checks end only the helper itself. The wrapper ends the test as well, so
  // the labels are not compared after the records have already failed.
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), test.records));
  for (const auto& [id, text] : test.labels) EXPECT_EQ(Text(id), text) << "label " << id;
  ASSERT_EQ(plugin_->DestroyOptionPage(), S_OK);
  EXPECT_FALSE(IsWindow(page_));
  // Without a page, the settings are not offered.
  SettingValue* none = nullptr;
  // The count starts at a value other than 0, so that the check proves GetSettings wrote it. The
  // call still succeeds after the page is gone.
  uint32_t count = 7;
  EXPECT_EQ(plugin_->GetSettings(&none, &count), S_OK);
  EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, FreshFilterPage, testing::ValuesIn(kFreshPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilterPageTest, BrightnessContrastFollowsTheSliderAndTheSettings) {
  Open(kBrightnessContrast);
  int before = Changes();
  // One arrow key moves the slider from 50 to 51. The test asks for at least one change
  // notification, not for an exact number.
  ASSERT_TRUE(KelvPressKey(Trackbar(kContrast), VK_RIGHT));
  EXPECT_EQ(Text(kContrastLabel), "2%");  // 2 * 51 - 100
  EXPECT_GT(Changes(), before);
  EXPECT_EQ(Settings()[1].integer.value, 51);
  // Loading: both sliders move, the labels follow, the disabled record disables its slider.
  SettingValue contrast = IntegerRecord(0, 0, 100);
  // The enabled flag has to survive the whole way: it greys the slider on loading and comes back
  // as 0 in the stored record, while the other record stays enabled.
  contrast.enabled = 0;
  Load({IntegerRecord(100, 0, 100), contrast});
  EXPECT_EQ(Position(kBrightness), 100);
  EXPECT_EQ(Text(kBrightnessLabel), "100%");
  // The label doubles the setting and takes off 100, so 0 reads -100% and 100 reads 100%.
  EXPECT_EQ(Text(kContrastLabel), "-100%");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_, kContrast)));
  const auto values = Settings();
  EXPECT_EQ(values[0].integer.value, 100);
  EXPECT_EQ(values[1].integer.value, 0);
  EXPECT_EQ(values[1].enabled, 0);
  EXPECT_EQ(values[0].enabled, 1);
}

// A fresh page has the box ticked, so one click turns the setting off and must be reported exactly
// once. Loading a record of 1 ticks it again.
TEST_F(FilterPageTest, InvertPreserveTransparencyCheckBox) {
  Open(kInvert);
  EXPECT_TRUE(Checked(kInvertPreserve));
  int before = Changes();
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, kInvertPreserve)));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Settings()[0].integer.value, 0);
  Load({IntegerRecord(1, 0, 1)});
  EXPECT_TRUE(Checked(kInvertPreserve));
}

TEST_F(FilterPageTest, NoiseMonochromaticCheckBox) {
  Open(kNoise);
  EXPECT_FALSE(Checked(kNoiseMono));
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, kNoiseMono)));
  const auto values = Settings();
  EXPECT_EQ(values[1].integer.value, 1);
  // The check box stores a plain 0 or 1 and marks its record as not continuous, unlike the
  // strength slider.
  EXPECT_EQ(values[1].continuous, 0);
}

// Red leads when the lock is ticked; after that, whichever slider is moved leads the other two.
// The steps build on each other, since the unlocked part starts from the 151 that the locked move
// left behind.
TEST_F(FilterPageTest, GammaLockTiesTheThreeSliders) {
  Open(kGamma);
  // The three values differ and the lock is off, so the test can tell which slider the others
  // follow once it is ticked.
  Load({IntegerRecord(150, 20, 500), IntegerRecord(80, 20, 500), IntegerRecord(300, 20, 500),
        IntegerRecord(0, 0, 1)});
  EXPECT_EQ(Text(kGammaGreenLabel), "0.80");
  // Ticking the lock brings green and blue to red, with one notification.
  int before = Changes();
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, kGammaLock)));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Position(kGammaGreen), 150);
  EXPECT_EQ(Position(kGammaBlue), 150);
  EXPECT_EQ(Text(kGammaGreenLabel), "1.50");
  EXPECT_EQ(Text(kGammaBlueLabel), "1.50");
  // While locked, moving green moves the other two.
  before = Changes();
  ASSERT_TRUE(KelvPressKey(Trackbar(kGammaGreen), VK_RIGHT));
  // Three sliders move, but the host hears of one change. The two that are only brought along must
  // not add notifications of their own.
  EXPECT_EQ(Changes(), before + 1);
  for (int id : {kGammaRed, kGammaGreen, kGammaBlue}) EXPECT_EQ(Position(id), 151) << id;
  for (int id : {kGammaRedLabel, kGammaGreenLabel, kGammaBlueLabel}) EXPECT_EQ(Text(id), "1.51");
  auto values = Settings();
  EXPECT_EQ(values[0].integer.value, 151);
  EXPECT_EQ(values[2].integer.value, 151);
  EXPECT_EQ(values[3].integer.value, 1);
  // Unlocked, the sliders move alone again.
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, kGammaLock)));
  ASSERT_TRUE(KelvPressKey(Trackbar(kGammaBlue), VK_LEFT));
  EXPECT_EQ(Position(kGammaBlue), 150);
  EXPECT_EQ(Position(kGammaRed), 151);
}

// Ticking the box by hand ties the sliders, but loading a ticked box must not. Otherwise green and
// blue would be overwritten by 60, and merely opening stored settings would change them.
TEST_F(FilterPageTest, GammaLoadingWhileLockedKeepsTheLoadedValues) {
  Open(kGamma);
  Load({IntegerRecord(60, 20, 500), IntegerRecord(70, 20, 500), IntegerRecord(90, 20, 500),
        IntegerRecord(1, 0, 1)});
  EXPECT_TRUE(Checked(kGammaLock));
  EXPECT_EQ(Position(kGammaRed), 60);
  EXPECT_EQ(Position(kGammaGreen), 70);
  EXPECT_EQ(Position(kGammaBlue), 90);
}

TEST_F(FilterPageTest, ColorizeReadsAndWritesTheHostsColourControl) {
  Open(kColorize);
  // The host owns the colour control and names it by a handle, where 0 means that there is none at
  // this place. The page and the test both reach the colour through the site.
  const int32_t handle = site_.ControlAt(page_, kColorizeColor);
  ASSERT_NE(handle, 0);
  Pixel64 shown{};
  ASSERT_EQ(site_.GetControlColor(handle, &shown), S_OK);
  EXPECT_EQ(shown, (Pixel64{0, 0, 65535, 65535}));  // opaque red
  int before = Changes();
  // Stands for the user choosing a colour. The four channels change together and are reported as
  // one change.
  ASSERT_TRUE(site_.PickColor(page_, kColorizeColor, Pixel64{100, 200, 300, 400}));
  EXPECT_EQ(Changes(), before + 1);
  auto values = Settings();
  // The records run red, green, blue, alpha while Pixel64 starts with blue, so the order is turned
  // round in both directions: 300 is the third channel of the picked colour but the first record.
  EXPECT_EQ(values[0].integer.value, 300);  // red
  EXPECT_EQ(values[1].integer.value, 200);
  EXPECT_EQ(values[2].integer.value, 100);
  EXPECT_EQ(values[3].integer.value, 400);  // alpha, the blend
  Load({IntegerRecord(1, 0, 65535), IntegerRecord(2, 0, 65535), IntegerRecord(3, 0, 65535),
        IntegerRecord(4, 0, 65535)});
  ASSERT_EQ(site_.GetControlColor(handle, &shown), S_OK);
  // Records 1, 2, 3, 4 arrive in the control as blue 3, green 2, red 1 and alpha 4.
  EXPECT_EQ(shown, (Pixel64{3, 2, 1, 4}));
  // The control goes with the page.
  ASSERT_EQ(plugin_->DestroyOptionPage(), S_OK);
  EXPECT_EQ(site_.ControlAt(page_, kColorizeColor), 0);
}

TEST_F(FilterPageTest, FadeKeepsTheAmountAndHandsTheTargetToTheFillControl) {
  Open(kFade);
  const int32_t handle = site_.ControlAt(page_, kFadeTarget);
  ASSERT_NE(handle, 0);
  // A fresh page starts in mode 0, in line with the record it stores.
  EXPECT_EQ(site_.FillMode(handle), 0);
  SettingValue mode = IntegerRecord(2, 0, 5);
  // A mode is a choice and not an amount, so the record is marked as not continuous, as the page
  // itself stores it.
  mode.continuous = 0;
  Load({RealRecord(0.257, 0.0, 1.0), mode, IntegerRecord(10, 0, 65535), IntegerRecord(20, 0, 65535),
        IntegerRecord(30, 0, 65535), IntegerRecord(40, 0, 65535)});
  EXPECT_EQ(Position(kFadeSlider), 25);  // trunc(0.257 * 100)
  EXPECT_EQ(Text(kFadeLabel), "25%");
  EXPECT_EQ(site_.FillMode(handle), 2);
  auto values = Settings();
  // The amount comes back as the slider position divided by 100. Loading 0.257 and storing again
  // thus gives 0.25, because the slider has whole percent steps only.
  EXPECT_DOUBLE_EQ(values[0].real.value, 0.25);
  EXPECT_EQ(values[1].integer.value, 2);
  // The colour records pass through the fill control and come back in the order they were loaded,
  // from red at index 2 to alpha at index 5.
  EXPECT_EQ(values[2].integer.value, 10);
  EXPECT_EQ(values[5].integer.value, 40);
  ASSERT_TRUE(KelvPressKey(Trackbar(kFadeSlider), VK_RIGHT));
  EXPECT_EQ(Text(kFadeLabel), "26%");
  EXPECT_DOUBLE_EQ(Settings()[0].real.value, 0.26);
}

TEST_F(FilterPageTest, EmbossConvertsBetweenSlidersAndRecords) {
  Open(kEmboss);
  // The strength is stored as a plain factor, but its limits of 100 and 10000 are in slider units,
  // which are a thousand times larger. The value 2.5 therefore lies outside its own limits and
  // must be kept anyway.
  Load({RealRecord(2.5, 100.0, 10000.0), IntegerRecord(32768, 0, 65535), IntegerRecord(0, 0, 1)});
  EXPECT_EQ(Position(kEmbossStrength), 2500);
  EXPECT_EQ(Text(kEmbossStrengthLabel), "2.50");
  EXPECT_EQ(Position(kEmbossBlend), 50);  // 32768 * 100 / 65535
  EXPECT_EQ(Text(kEmbossBlendLabel), "50%");
  EXPECT_FALSE(Checked(kEmbossGray));
  auto values = Settings();
  EXPECT_DOUBLE_EQ(values[0].real.value, 2.5);
  EXPECT_DOUBLE_EQ(values[0].real.minimum, 100.0);
  EXPECT_DOUBLE_EQ(values[0].real.maximum, 10000.0);
  // The blend does not survive the round trip exactly: 32768 becomes 50 percent, and 50 percent
  // becomes 32767, since both conversions round down.
  EXPECT_EQ(values[1].integer.value, 32767);  // 50 * 65535 / 100
  EXPECT_EQ(values[2].integer.value, 0);
  // The strength slider moves in steps of 10.
  ASSERT_TRUE(KelvPressKey(Trackbar(kEmbossStrength), VK_RIGHT));
  // One key press takes the slider from 2500 to 2510, which the label shows as 2.51.
  EXPECT_EQ(Text(kEmbossStrengthLabel), "2.51");
  int before = Changes();
  ASSERT_TRUE(KelvClick(GetDlgItem(page_, kEmbossGray)));
  EXPECT_EQ(Changes(), before + 1);
}

// The slider reaches further than the record's maximum of 250. A loaded 400 must be neither cut
// down to that maximum nor widen it when the settings are stored again. The label shows a tenth of
// the value, 40.000.
TEST_F(FilterPageTest, GaussianBlurRecordKeepsItsOwnLimits) {
  Open(kGaussianBlur);
  Load({IntegerRecord(400, 0, 250)});
  EXPECT_EQ(Position(kGaussianSlider), 400);
  EXPECT_EQ(Text(kGaussianLabel), "40.000");
  auto values = Settings();
  EXPECT_EQ(values[0].integer.value, 400);
  EXPECT_EQ(values[0].integer.minimum, 0);
  EXPECT_EQ(values[0].integer.maximum, 250);
}

TEST_F(FilterPageTest, GrayscaleLabelIsThePercentOfTheBlend) {
  Open(kGrayscale);
  Load({IntegerRecord(32768, 0, 65535)});
  EXPECT_EQ(Text(kGrayBlendLabel), "50%");
  ASSERT_TRUE(KelvPressKey(Trackbar(kGrayBlend), VK_NEXT));  // page of 1000
  EXPECT_EQ(Settings()[0].integer.value, 33768);
  // The label rounds to the nearest percent: 33768 * 100 / 65535 is 51.53 and reads 52%, while
  // 32768 gives just over 50 and reads 50%. The slider itself works in blend units, so no
  // precision is lost in the record.
  EXPECT_EQ(Text(kGrayBlendLabel), "52%");
}

TEST_F(FilterPageTest, StoredPageSettingsDriveApply) {
  // The values a page stores are the ones Apply uses.
  Open(kBrightnessContrast);
  Load({IntegerRecord(30, 0, 100), IntegerRecord(0, 0, 100)});
  SettingValue* values = nullptr;
  uint32_t count = 0;
  // The settings are read back from the page before the filter is applied, and nothing is passed
  // to the filter by hand in between.
  ASSERT_EQ(plugin_->GetSettings(&values, &count), S_OK);
  ComPtr<IBitmapColorFilter> filter;
  // The filter interface is asked for on the plug-in that owns the page, so both work on one
  // object and its settings. A newly created filter would still have its defaults.
  ASSERT_EQ(plugin_->QueryInterface(IID_IBitmapColorFilter, filter.put_void()), S_OK);
  FakeCanvas canvas(4, 4, kPaintColorQueries);
  TestRegion region(0, 0, 2, 2, 65535);
  ASSERT_EQ(filter->Apply(&canvas, &region.region, 0), S_OK);
  // Contrast 0 makes the output flat at 30 * 65535 / 100 = 19660 for whatever the canvas holds, so
  // the canvas needs no filling. The defaults would not give this value.
  EXPECT_EQ(region.local(1, 1), (Pixel64{19660, 19660, 19660, 65535}));
}

}  // namespace
}  // namespace kelv::test
