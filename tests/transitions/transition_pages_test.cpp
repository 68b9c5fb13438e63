// The transitions' option pages through the plug-in interface and the host's page site:
// the records a fresh page stores and its labels, the radio pairs, the amplitude slider's
// real record, and the fields that keep their records' wider ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/page_fixture.h"
#include "support/setting_records.h"
#include "tests/transitions/transition_driver.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/user.h"

namespace kelv::test {
namespace {

// Control ids of the pages (the templates in the module's resources).
enum : int {
  kNoSettingsText = 1215,
  kWaveCount = 1201,
  kWaveAmplitude = 1203,
  kWaveAmplitudeLabel = 1204,
  kWaveHorizontal = 1205,
  kWaveVertical = 1206,
  kWaveMovement = 1208,
  kWaveMovementLabel = 1209,
  kSlideIn = 1054,
  kSlideOut = 1055,
  kSlideAngle = 1159,
  kDissolveWidth = 1175,
  kMosaicColumns = 1177,
  kWipeFadeLabel = 1186,
  kSlatsFadeLabel = 1191,
  kClockFadeLabel = 1197,
  // The wave page's movement label has the same number. Ids need to be unique only within one
  // page, and the tests drop one plug-in before they open the next page.
  kClockClockwise = 1209,
  kClockCounter = 1210,
};

class TransitionPageTest : public PluginPageTest {
 protected:
  TransitionPageTest() : PluginPageTest(200, 260) {}
};

// Each record lists its kind (1 integer, 3 real), value, minimum, maximum and continuous flag, in
// the order in which the transition takes its settings. The flag is 0 for the settings chosen by
// radio buttons. A label list may be empty, and then only the records are checked.
const FreshPage kFreshPages[] = {
    {"Fade", kFade, {}, {{kNoSettingsText, "No settings to configure"}}},
    {"Slide", kSlide, {{3, 0, 0, 360, 1}, {1, 1, 0, 1, 0}}, {}},
    {"Wave",
     kWave,
     {{1, 10, 1, 25, 1}, {1, 0, 0, 1, 0}, {3, 20.0, 1.0, 10000.0, 1}, {1, 15, -100, 100, 1}},
     {{kWaveAmplitudeLabel, "20.00%"}, {kWaveMovementLabel, "15%"}}},
    {"Dissolve", kDissolve, {{1, 1, 1, 4000, 1}, {1, 1, 1, 4000, 1}}, {}},
    // The fields start at 10 and go down to 2; the records allow 1.
    {"Mosaic", kMosaic, {{1, 10, 1, 4000, 1}, {1, 10, 1, 4000, 1}}, {}},
    {"Wipe", kWipe, {{3, 0, 0, 359.9, 1}, {1, 0, 0, 100, 1}}, {{kWipeFadeLabel, "0%"}}},
    {"Slats",
     kSlats,
     {{1, 2, 2, 100, 1}, {3, 0, 0, 359.9, 1}, {1, 0, 0, 100, 1}},
     {{kSlatsFadeLabel, "0%"}}},
    {"Clock",
     kClock,
     {{3, 0, 0, 359.9, 1}, {1, 0, 0, 100, 1}, {1, 0, 0, 1, 0}},
     {{kClockFadeLabel, "0%"}}},
};

// TEST_P needs both bases: the fixture opens the page, and the parameter interface supplies the
// row of the table.
class FreshTransitionPage : public TransitionPageTest,
                            public testing::WithParamInterface<FreshPage> {};

TEST_P(FreshTransitionPage, StoresItsInitialControlsAndShowsTheirLabels) {
  const FreshPage& test = GetParam();
  Open(test.xx);
  EXPECT_EQ(GetDlgCtrlID(page_), 0);
  // A fatal failure inside a helper only leaves the helper. The macro ends the test as well, so
  // labels are not compared after the records have already failed.
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), test.records));
  for (const auto& [id, text] : test.labels) EXPECT_EQ(Text(id), text) << "label " << id;
  // The page window must go at this call, while the plug-in object is still held.
  ASSERT_EQ(plugin_->DestroyOptionPage(), S_OK);
  EXPECT_FALSE(IsWindow(page_));
}

// The row's name becomes part of the test's name, so names in the table must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Pages, FreshTransitionPage, testing::ValuesIn(kFreshPages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransitionPageTest, SlideRadiosStoreAndLoadTheDirection) {
  Open(kSlide);
  EXPECT_TRUE(Checked(kSlideIn));
  EXPECT_FALSE(Checked(kSlideOut));
  const int before = Changes();
  ASSERT_TRUE(KelvClick(Item(kSlideOut)));
  // Only a rise is required, because one click may report more than one change.
  EXPECT_GT(Changes(), before);
  // Record 1 is the direction: 1 slides in, 0 slides out.
  EXPECT_EQ(Settings()[1].integer.value, 0);
  // Loading must move the radio buttons back from the click above, and the stored records must
  // then give the loaded values again.
  Load({RealRecord(200, 0, 360), IntegerRecord(1, 0, 1, 0)});
  EXPECT_TRUE(Checked(kSlideIn));
  EXPECT_FALSE(Checked(kSlideOut));
  const auto values = Settings();
  EXPECT_DOUBLE_EQ(values[0].real.value, 200);
  EXPECT_EQ(values[1].integer.value, 1);
  EXPECT_EQ(values[1].continuous, 0);
}

TEST_F(TransitionPageTest, ClockRadiosAndWaveOrientation) {
  Open(kClock);
  ASSERT_TRUE(KelvClick(Item(kClockCounter)));
  EXPECT_EQ(Settings()[2].integer.value, 1);
  EXPECT_FALSE(Checked(kClockClockwise));
  // Releases the clock plug-in before the fixture opens another page in its place.
  plugin_.reset();
  Open(kWave);
  EXPECT_TRUE(Checked(kWaveHorizontal));
  ASSERT_TRUE(KelvClick(Item(kWaveVertical)));
  EXPECT_EQ(Settings()[1].integer.value, 1);
}

TEST_F(TransitionPageTest, WaveAmplitudeIsTheSliderOverAHundred) {
  Open(kWave);
  // One key press moves the slider by one position, from 2000 to 2001, which is 20.01 percent.
  ASSERT_TRUE(KelvPressKey(Trackbar(kWaveAmplitude), VK_RIGHT));
  EXPECT_EQ(Text(kWaveAmplitudeLabel), "20.01%");
  auto values = Settings();
  EXPECT_DOUBLE_EQ(values[2].real.value, 20.01);
  // The record keeps its own range of 1 to 10000 whatever the slider can reach.
  EXPECT_DOUBLE_EQ(values[2].real.minimum, 1.0);
  EXPECT_DOUBLE_EQ(values[2].real.maximum, 10000.0);
  values[2] = RealRecord(55.5, 1, 10000);
  values[3] = IntegerRecord(-30, -100, 100);
  Load(values);
  // The way back multiplies by a hundred: 55.5 becomes position 5550.
  EXPECT_EQ(Position(kWaveAmplitude), 5550);
  EXPECT_EQ(Text(kWaveAmplitudeLabel), "55.50%");
  EXPECT_EQ(Text(kWaveMovementLabel), "-30%");
}

TEST_F(TransitionPageTest, FieldsKeepTheirRecordsWiderRanges) {
  Open(kMosaic);
  // The value is held to the field's limit of 2, while the stored minimum stays at the record's 1.
  // Taking the record's minimum from the field would change the stored setting.
  Type(Item(kMosaicColumns), "1");  // below the field's 2: held to 2
  auto values = Settings();
  EXPECT_EQ(values[0].integer.value, 2);
  EXPECT_EQ(values[0].integer.minimum, 1);
  plugin_.reset();
  Open(kSlide);
  Type(Item(kSlideAngle), "400");
  values = Settings();
  // The angle field ends at 359 although its record allows 360, so 400 is held to 359 and the
  // maximum stays 360.
  EXPECT_DOUBLE_EQ(values[0].real.value, 359);
  EXPECT_DOUBLE_EQ(values[0].real.maximum, 360);
  plugin_.reset();
  Open(kDissolve);
  // A value inside the range passes unchanged, which shows that the field does not clamp
  // everything typed.
  Type(Item(kDissolveWidth), "25");
  EXPECT_EQ(Settings()[0].integer.value, 25);
}

}  // namespace
}  // namespace kelv::test
