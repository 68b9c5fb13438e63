// The option pages of drop shadow, move, size, rotate and the two gradients, through the
// plug-in interface and the host's page site: the records a fresh page stores, its
// labels, loading and storing, the locks, and the gradients' band editor.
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
  // Some of these ids belong to the page and others to the band editor inside it: the kBands ones
  // are looked up in the editor's window, the rest in the page.
  kSizeHorizontal = 1076,
  kSizeVertical = 1077,
  kRotateAngle = 1078,
  kLinearAngle = 1103,
  kBandsColor = 1107,
  kBandsCurrent = 1108,
  kBandsCount = 1110,
  kLinearBands = 1112,
  kEllipticalBands = 1120,
  kEllXScalingLabel = 1126,
  kEllXScaling = 1127,
  kEllLock = 1128,
  kEllXOffset = 1130,
  kEllXOffsetLabel = 1131,
  kEllYOffset = 1133,
  kEllYOffsetLabel = 1134,
  kEllYScaling = 1136,
  kEllYScalingLabel = 1137,
  kLinearScaling = 1151,
  kLinearScalingLabel = 1152,
  kMoveVertical = 1154,
  kMoveHorizontal = 1155,
  kShadowVertical = 1160,
  kShadowHorizontal = 1161,
  kShadowBlur = 1163,
  kShadowBlurLabel = 1164,
  kShadowColor = 1165,
  kSizeFill = 1171,
  kRotateFill = 1175,
  kSizeLock = 1176,
  kRotateZoom = 1190,
  kRotateZoomLabel = 1191,
  kMoveFill = 1207,
};

// Pages of this family, the gradients' band editor included, fit a host window of
// 220 x 420 pixels.
class GeometricShadowGradientPageTest : public PluginPageTest {
 protected:
  GeometricShadowGradientPageTest() : PluginPageTest(220, 420) {}

  // The band editor of a gradient page and its controls.
  HWND Editor() const {
    // An open gradient page has one of the two placeholders, so the elliptical id is tried when
    // the linear one is not found.
    HWND editor = Item(kLinearBands);
    return editor ? editor : Item(kEllipticalBands);
  }
  // GetDlgItem searches direct children only, so the editor's controls have to be looked up from
  // the editor and not from the page.
  HWND EditorItem(int id) const { return GetDlgItem(Editor(), id); }
};

// ---------------------------------------------------------------------------------
// Fresh pages
// ---------------------------------------------------------------------------------

std::vector<Record> FillRecords() {
  // A row holds the record kind (1 integer, 3 real), the value, the minimum, the maximum and a
  // final flag. NAN is no value an integer record can hold, so in the four colour rows it is a
  // marker and not an expected number.
  return {{1, 0, 0, 5, 0},  // the first mode the choice mask offers
          {1, NAN, 0, 65535, 1},
          {1, NAN, 0, 65535, 1},
          {1, NAN, 0, 65535, 1},
          {1, NAN, 0, 65535, 1}};
}

// The head is taken by value, so the rows are appended to a copy and the table below can pass
// brace lists directly.
std::vector<Record> With(std::vector<Record> head, const std::vector<Record>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The sixteen initial band colours (red, green, blue; all opaque): what the host's
// ConvertColor makes of the band editor's source values, lightness 32768, saturation
// 65535, hue ((8k mod 16) + k) * 4095 truncated to 16 bits of 65536 to the turn, alpha
// 65535. Lightness 32768 is a hair above one half, so the darkest channel is 1.
struct BandColour {
  // Red comes first, as in the setting records. Pixel64 starts with blue, so the two cannot be
  // filled from the same list.
  uint16_t red, green, blue;
};
// Odd k adds eight hue steps, which puts neighbouring bands roughly half a turn apart. For k = 1
// the hue is (8 + 1) * 4095 = 36855; for k = 9 it is 17 * 4095 = 69615, which wraps to 4079.
constexpr BandColour kInitialBandColours[16] = {
    {65535, 1, 1},      // hue 0, red
    {1, 41014, 65535},  // 36855
    {65535, 49140, 1},  // 8190
    {8127, 1, 65535},   // 45045
    {32792, 65535, 1},  // 16380
    {57265, 1, 65535},  // 53235
    {1, 65535, 16349},  // 24570
    {65535, 1, 24666},  // 61425
    {1, 65535, 65487},  // 32760
    {65535, 24474, 1},  // 69615 truncated: 4079
    {1, 16444, 65535},  // 40950
    {57457, 65535, 1},  // 77805 truncated: 12269
    {32696, 1, 65535},  // 49140
    {8319, 65535, 1},   // 85995 truncated: 20459
    {65535, 1, 49235},  // 57330
    {1, 65535, 40822},  // 94185 truncated: 28649
};

// Reorders an entry for comparison with a colour control: k = 1 gives blue 65535, green 41014, red
// 1. The index is not checked and must be 0 to 15.
Pixel64 InitialBandColour(int k) {
  const BandColour& c = kInitialBandColours[k];
  return Pixel64{c.blue, c.green, c.red, 65535};
}

// The band records of a fresh gradient page: two bands, the first current, and the 16
// initial colours.
std::vector<Record> BandRecords() {
  // The current band's maximum is the count less one, so 1 for two bands. With four records for
  // each of the 16 colours the list comes to 2 + 64 = 66, whatever the count is.
  std::vector<Record> records = {{1, 2, 2, 16, 1}, {1, 0, 0, 1, 0}};
  for (const BandColour& colour : kInitialBandColours) {
    // The casts are needed because brace initialisation rejects a conversion from a non-constant
    // integer to a floating-point field.
    records.push_back({1, static_cast<double>(colour.red), 0, 65535, 1});
    records.push_back({1, static_cast<double>(colour.green), 0, 65535, 1});
    records.push_back({1, static_cast<double>(colour.blue), 0, 65535, 1});
    records.push_back({1, 65535, 0, 65535, 1});
  }
  return records;
}

// A row gives the test name, the filter, the records in stored order and the labels to check. An
// empty label list means that no label text is compared. The linear page adds two records to the
// 66 band records, the elliptical page five, which makes 68 and 71.
const FreshPage kFreshPages[] = {
    {"DropShadow",
     kDropShadow,
     {{1, 10, -1000, 1000, 1},
      {1, 10, -1000, 1000, 1},
      {3, 5, 0, 100, 1},
      {1, 16384, 0, 65535, 1},
      {1, 16384, 0, 65535, 1},
      {1, 16384, 0, 65535, 1},
      {1, 32768, 0, 65535, 1}},
     {{kShadowBlurLabel, "5"}}},
    {"Move", kMove, With({{1, 0, -4000, 4000, 1}, {1, 0, -4000, 4000, 1}}, FillRecords()), {}},
    {"Size",
     kSize,
     With({{1, 200, 5, 6400, 1}, {1, 200, 5, 6400, 1}, {1, 0, 0, 1, 0}}, FillRecords()),
     {}},
    {"Rotate",
     kRotate,
     With({{3, 0, 0, 7200, 1}, {3, 100, 0.05, 10000, 1}}, FillRecords()),
     {{kRotateZoomLabel, "100.00%"}}},
    {"LinearGradient",
     kLinearGradient,
     With(BandRecords(), {{3, 0, 0, 7200, 1}, {3, 0, 0, 1, 1}}),
     {{kLinearScalingLabel, "0%"}}},
    {"EllipticalGradient",
     kEllipticalGradient,
     With(BandRecords(),
          {{1, 1, 0, 1, 0}, {3, 0, 0, 1, 1}, {3, 0, 0, 1, 1}, {3, 0, -1, 1, 1}, {3, 0, -1, 1, 1}}),
     {{kEllXScalingLabel, "0%"},
      {kEllYScalingLabel, "0%"},
      {kEllXOffsetLabel, "0.00"},
      {kEllYOffsetLabel, "0.00"}}},
};

class FreshGeometricShadowGradientPage : public GeometricShadowGradientPageTest,
                                         public testing::WithParamInterface<FreshPage> {};

TEST_P(FreshGeometricShadowGradientPage, StoresItsInitialControlsAndShowsTheirLabels) {
  const FreshPage& test = GetParam();
  Open(test.xx);
  EXPECT_EQ(GetDlgCtrlID(page_), 0);
  // A fatal failure inside a helper ends only that helper. The wrapper ends the test too, so no
  // labels are compared after a bad record list.
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), test.records));
  for (const auto& [id, text] : test.labels) EXPECT_EQ(Text(id), text) << "label " << id;
  // Destroying the page takes the host's controls with it.
  ASSERT_EQ(plugin_->DestroyOptionPage(), S_OK);
  // The host window itself outlives the page, so it can be asked for a first child; null means
  // that nothing was left behind.
  EXPECT_EQ(GetWindow(parent_, GW_CHILD), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pages, FreshGeometricShadowGradientPage, testing::ValuesIn(kFreshPages),
                         [](const testing::TestParamInfo<FreshPage>& info) {
                           // The name becomes part of the test's name, so it has to be unique in
                           // the table and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------
// Drop shadow, move, size, rotate
// ---------------------------------------------------------------------------------

TEST_F(GeometricShadowGradientPageTest, DropShadowLoadsAndStoresItsControls) {
  Open(kDropShadow);
  EXPECT_EQ(Shown(page_, kShadowColor), (Pixel64{16384, 16384, 16384, 32768}));
  // The first offset, 3000, lies outside its own record range on purpose, and 7.9 has a fraction
  // that the blur slider cannot hold.
  Load({IntegerRecord(3000, -1000, 1000), IntegerRecord(-25, -1000, 1000), RealRecord(7.9, 0, 100),
        IntegerRecord(100, 0, 65535), IntegerRecord(200, 0, 65535), IntegerRecord(300, 0, 65535),
        IntegerRecord(65535, 0, 65535)});
  EXPECT_EQ(Position(kShadowBlur), 7);  // the truncated blur
  EXPECT_EQ(Text(kShadowBlurLabel), "7");
  // The records run red, green, blue, while Pixel64 starts with blue, so 100, 200, 300 shows as
  // {300, 200, 100}.
  EXPECT_EQ(Shown(page_, kShadowColor), (Pixel64{300, 200, 100, 65535}));
  std::vector<SettingValue> values = Settings();
  // The fields allow -4000..4000; the records keep their range of -1000..1000.
  EXPECT_EQ(values[0].integer.value, 3000);
  EXPECT_EQ(values[0].integer.minimum, -1000);
  EXPECT_EQ(values[0].integer.maximum, 1000);
  EXPECT_EQ(values[1].integer.value, -25);
  // Storing reads the slider back, so the fraction of 7.9 is lost for good and the record becomes
  // 7.0.
  EXPECT_DOUBLE_EQ(values[2].real.value, 7.0);
  EXPECT_EQ(values[3].integer.value, 100);  // red from c2
  EXPECT_EQ(values[5].integer.value, 300);  // blue from c0
  // A typed offset notifies once; a picked colour too.
  int before = Changes();
  // The typed value is held at the limit of the field, -4000, and not at the record's minimum of
  // -1000.
  Type(Item(kShadowHorizontal), "-4500");
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Settings()[0].integer.value, -4000);
  before = Changes();
  // The third member of the picked colour is red and the fourth alpha, so they arrive in records 3
  // and 6.
  ASSERT_TRUE(site_.PickColor(page_, kShadowColor, Pixel64{1, 2, 3, 4}));
  EXPECT_EQ(Changes(), before + 1);
  values = Settings();
  EXPECT_EQ(values[3].integer.value, 3);
  EXPECT_EQ(values[6].integer.value, 4);
  before = Changes();
  ASSERT_TRUE(KelvPressKey(Trackbar(kShadowBlur), VK_RIGHT));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Text(kShadowBlurLabel), "8");
}

TEST_F(GeometricShadowGradientPageTest, MoveHandsTheFillRecordsToTheFillControl) {
  Open(kMove);
  // The fill control is the host's and is reached by a handle from the page site; 0 means that no
  // control was created for that id.
  const int32_t handle = site_.ControlAt(page_, kMoveFill);
  ASSERT_NE(handle, 0);
  std::vector<SettingValue> values = {IntegerRecord(-12, -4000, 4000),
                                      IntegerRecord(34, -4000, 4000)};
  // Mode 4 lands in record 2. The colour is given blue first, so red 10 is stored in record 3 and
  // alpha 40 in record 6.
  AppendFill(values, 4, Pixel64{30, 20, 10, 40});
  Load(values);
  EXPECT_EQ(site_.FillMode(handle), 4);
  EXPECT_EQ(Text(EditOf(Item(kMoveHorizontal))), "-12");
  values = Settings();
  EXPECT_EQ(values[0].integer.value, -12);
  EXPECT_EQ(values[1].integer.value, 34);
  EXPECT_EQ(values[2].integer.value, 4);
  EXPECT_EQ(values[3].integer.value, 10);  // red
  EXPECT_EQ(values[6].integer.value, 40);  // alpha
  const int before = Changes();
  Type(Item(kMoveVertical), "77");
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Settings()[1].integer.value, 77);
}

TEST_F(GeometricShadowGradientPageTest, SizeLockCopiesAndFollowsTheHorizontalPercentage) {
  Open(kSize);
  ASSERT_NE(site_.ControlAt(page_, kSizeFill), 0);
  // Typing before the lock is set makes the two percentages differ, 350 against 200, so the copy
  // made by the lock can be seen.
  Type(Item(kSizeHorizontal), "350");
  EXPECT_EQ(Settings()[1].integer.value, 200);  // not locked: the vertical stays
  int before = Changes();
  // Locking copies the horizontal value, disables the vertical field and sets the flag, yet the
  // host hears of one change only.
  ASSERT_TRUE(KelvClick(Item(kSizeLock)));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_FALSE(IsWindowEnabled(Item(kSizeVertical)));
  std::vector<SettingValue> values = Settings();
  EXPECT_EQ(values[1].integer.value, 350);
  // The stored record carries the disabled state of the field as well as its value, and unlocking
  // has to bring it back to 1.
  EXPECT_EQ(values[1].enabled, 0);
  EXPECT_EQ(values[2].integer.value, 1);
  Type(Item(kSizeHorizontal), "90");
  EXPECT_EQ(Settings()[1].integer.value, 90);
  ASSERT_TRUE(KelvClick(Item(kSizeLock)));
  EXPECT_TRUE(IsWindowEnabled(Item(kSizeVertical)));
  values = Settings();
  EXPECT_EQ(values[1].enabled, 1);
  EXPECT_EQ(values[2].integer.value, 0);
}

TEST_F(GeometricShadowGradientPageTest, RotateZoomSliderHoldsTheLogarithm) {
  Open(kRotate);
  // The position is log10(zoom) * 10000, so the initial 100% sits at 2 * 10000.
  EXPECT_EQ(Position(kRotateZoom), 20000 / 1);
  std::vector<SettingValue> values = {RealRecord(45.5, 0, 7200), RealRecord(250, 0.05, 10000)};
  AppendFill(values, 5);
  Load(values);
  // log10(250) * 10000 is about 23979.4 and is truncated. The position therefore no longer stands
  // for exactly 250, which is why the label and the stored value below are computed from the
  // position.
  const int32_t position = static_cast<int32_t>(std::log10(250.0) * 10000);  // 23979
  EXPECT_EQ(position, 23979);
  EXPECT_EQ(Position(kRotateZoom), position);
  EXPECT_EQ(Text(kRotateZoomLabel), "249.98%");  // 10^2.3979, five significant digits
  EXPECT_EQ(Text(EditOf(Item(kRotateAngle))), "45.5");
  EXPECT_EQ(site_.FillMode(site_.ControlAt(page_, kRotateFill)), 5);
  values = Settings();
  EXPECT_DOUBLE_EQ(values[0].real.value, 45.5);
  EXPECT_DOUBLE_EQ(values[1].real.value, std::pow(10.0, position / 10000.0));
  // The ends of the slider: 10000% shows no decimals.
  std::vector<SettingValue> top = {RealRecord(0, 0, 7200), RealRecord(10000, 0.05, 10000)};
  AppendFill(top, 0);
  Load(top);
  EXPECT_EQ(Position(kRotateZoom), 40000);
  EXPECT_EQ(Text(kRotateZoomLabel), "10,000%");
  const int before = Changes();
  // Home goes to the lowest position. The label fits 6990, since 10^0.699 is about 5.0003; the
  // slider thus ends far above the record's minimum of 0.05.
  ASSERT_TRUE(KelvPressKey(Trackbar(kRotateZoom), VK_HOME));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Text(kRotateZoomLabel), "5.0003%");
}

// ---------------------------------------------------------------------------------
// Gradients and the band editor
// ---------------------------------------------------------------------------------

TEST_F(GeometricShadowGradientPageTest, TheBandEditorSitsOverItsPlaceholder) {
  for (auto [xx, placeholder] : {std::pair{kLinearGradient, kLinearBands},
                                 std::pair{kEllipticalGradient, kEllipticalBands}}) {
    Open(xx);
    // After the page opens, the placeholder's id yields the editor window itself, whose children
    // are checked next.
    HWND editor = Item(placeholder);
    ASSERT_NE(editor, nullptr);
    EXPECT_NE(EditorItem(kBandsCount), nullptr);
    EXPECT_NE(EditorItem(kBandsCurrent), nullptr);
    // The colour control is registered with the site under the editor's window, not under the
    // page.
    EXPECT_NE(site_.ControlAt(editor, kBandsColor), 0);
    EXPECT_EQ(SendMessageA(EditorItem(kBandsCurrent), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(EditorItem(kBandsCurrent), CB_GETCURSEL, 0, 0), 0);
    ASSERT_EQ(plugin_->DestroyOptionPage(), S_OK);
    // The window is gone by now and its old handle serves only as a key: the site must have
    // dropped the colour control along with the page.
    EXPECT_EQ(site_.ControlAt(editor, kBandsColor), 0);
    // Releases this plug-in before the next round opens another one in the same fixture.
    plugin_.reset();
  }
}

TEST_F(GeometricShadowGradientPageTest, BandEditorEditsTheCurrentBand) {
  Open(kLinearGradient);
  HWND editor = Editor();
  HWND list = EditorItem(kBandsCurrent);
  // Five bands: the list offers "1" .. "5" and keeps the first selected.
  int before = Changes();
  // The new count refills the list, but the edit still has to reach the host as one change.
  Type(EditorItem(kBandsCount), "5");
  EXPECT_EQ(Changes(), before + 1);
  ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 5);
  char entry[8] = {};
  // Index 4 is the last of the five entries; the texts count from 1, the indices from 0.
  SendMessageA(list, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(entry));
  EXPECT_STREQ(entry, "5");
  // Band 4 (index 3): the colour control shows it; a picked colour goes into it.
  before = Changes();
  // Choosing a band alters no colour, but the current band is a stored setting, so it counts as a
  // change.
  ASSERT_TRUE(KelvPickComboItem(list, 3));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Shown(editor, kBandsColor), InitialBandColour(3));
  before = Changes();
  ASSERT_TRUE(site_.PickColor(editor, kBandsColor, Pixel64{11, 22, 33, 44}));
  EXPECT_EQ(Changes(), before + 1);
  std::vector<SettingValue> values = Settings();
  EXPECT_EQ(values[0].integer.value, 5);
  EXPECT_EQ(values[1].integer.value, 3);
  // The maximum follows the count: five bands allow indices 0 to 4.
  EXPECT_EQ(values[1].integer.maximum, 4);
  // Two leading records and four per band put band index 3 at 2 + 12 = 14, with green, blue and
  // alpha after it.
  EXPECT_EQ(values[2 + 4 * 3 + 0].integer.value, 33);  // red
  EXPECT_EQ(values[2 + 4 * 3 + 1].integer.value, 22);
  EXPECT_EQ(values[2 + 4 * 3 + 2].integer.value, 11);  // blue
  EXPECT_EQ(values[2 + 4 * 3 + 3].integer.value, 44);
  // Two bands: band 4 is gone, so the last entry is selected; its colour is shown.
  Type(EditorItem(kBandsCount), "2");
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 2);
  // The selected index 3 no longer exists, so the selection moves to the nearest one left, 1, and
  // not back to the first.
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Shown(editor, kBandsColor), InitialBandColour(1));
  // All sixteen colours are still stored, band 4's included.
  values = Settings();
  EXPECT_EQ(values[0].integer.value, 2);
  // Lowering the count only shortens the list. The colour picked for index 3 stays stored and
  // would be there again if the count were raised.
  EXPECT_EQ(values[2 + 4 * 3 + 0].integer.value, 33);
  // Beyond 16 the field holds at its maximum.
  Type(EditorItem(kBandsCount), "40");
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 16);
}

TEST_F(GeometricShadowGradientPageTest, LinearGradientRoundTripsItsSettingsThroughThePage) {
  Open(kLinearGradient);
  std::vector<SettingValue> values;
  values.push_back(IntegerRecord(7, 2, 16));
  values.push_back(IntegerRecord(5, 0, 6, 0));
  for (int k = 0; k < 16; ++k) {
    // Every channel gets a value of its own, so a record that ends up in the wrong place shows.
    // Band 5 holds 5000 to 5003 in the order red, green, blue, alpha.
    for (int c = 0; c < 4; ++c) values.push_back(IntegerRecord(k * 1000 + c, 0, 65535));
  }
  values.push_back(RealRecord(123.4, 0, 7200));
  // In doubles 0.29 * 100 is slightly below 29, so plain truncation would put the slider at 28.
  // The position and label checks below require 29.
  values.push_back(RealRecord(0.29, 0, 1));
  values[1].enabled = 0;  // the band list disabled
  Load(values);
  HWND list = EditorItem(kBandsCurrent);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 5);
  EXPECT_FALSE(IsWindowEnabled(list));
  EXPECT_EQ(Shown(Editor(), kBandsColor), (Pixel64{5002, 5001, 5000, 5003}));
  EXPECT_EQ(Position(kLinearScaling), 29);
  EXPECT_EQ(Text(kLinearScalingLabel), "29%");
  EXPECT_EQ(Text(EditOf(Item(kLinearAngle))), "123.4");
  const std::vector<SettingValue> stored = Settings();
  ASSERT_EQ(stored.size(), values.size());
  // The first 66 records are integers. The angle and the scaling after them are real and are
  // compared separately.
  for (size_t i = 0; i < 66; ++i) {
    EXPECT_EQ(stored[i].integer.value, values[i].integer.value) << "record " << i;
  }
  EXPECT_EQ(stored[1].enabled, 0);
  EXPECT_DOUBLE_EQ(stored[66].real.value, 123.4);
  EXPECT_DOUBLE_EQ(stored[67].real.value, 0.29);
}

TEST_F(GeometricShadowGradientPageTest, EllipticalLockScaleMovesBothScalings) {
  Open(kEllipticalGradient);
  // A fresh elliptical page starts locked, and the first steps rely on that.
  EXPECT_EQ(IsDlgButtonChecked(page_, kEllLock), BST_CHECKED);
  int before = Changes();
  // X goes from 0 to 5 and takes Y with it, which must still be reported as a single change.
  ASSERT_TRUE(KelvPressKey(Trackbar(kEllXScaling), VK_NEXT));  // a page of 5
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Position(kEllYScaling), 5);
  EXPECT_EQ(Text(kEllYScalingLabel), "5%");
  // The lock works from either side: Y goes from 5 to 10 and X follows.
  ASSERT_TRUE(KelvPressKey(Trackbar(kEllYScaling), VK_NEXT));
  EXPECT_EQ(Position(kEllXScaling), 10);
  // Unlocked, each moves alone; locking again brings Y to X.
  ASSERT_TRUE(KelvClick(Item(kEllLock)));
  // With the lock off X reaches 15 while Y stays at 10, the difference that the next click on the
  // lock has to remove.
  ASSERT_TRUE(KelvPressKey(Trackbar(kEllXScaling), VK_NEXT));
  EXPECT_EQ(Position(kEllXScaling), 15);
  EXPECT_EQ(Position(kEllYScaling), 10);
  before = Changes();
  ASSERT_TRUE(KelvClick(Item(kEllLock)));
  EXPECT_EQ(Changes(), before + 1);
  EXPECT_EQ(Position(kEllYScaling), 15);
  // Offsets: position 100 is 0.00; a page up is 0.10.
  ASSERT_TRUE(KelvPressKey(Trackbar(kEllXOffset), VK_NEXT));
  EXPECT_EQ(Text(kEllXOffsetLabel), "0.10");
  const std::vector<SettingValue> values = Settings();
  EXPECT_EQ(values[66].integer.value, 1);
  EXPECT_DOUBLE_EQ(values[67].real.value, 0.15);
  EXPECT_DOUBLE_EQ(values[68].real.value, 0.15);
  // Record 69 comes from position 110. Computed as 110 / 100 - 1 it would miss 0.10 by more than
  // EXPECT_DOUBLE_EQ allows, so a small tolerance is used.
  EXPECT_NEAR(values[69].real.value, 0.10, 1e-12);
  EXPECT_DOUBLE_EQ(values[70].real.value, 0.0);
}

TEST_F(GeometricShadowGradientPageTest, EllipticalOffsetsComeBackToTheirPositions) {
  Open(kEllipticalGradient);
  std::vector<SettingValue> values;
  values.push_back(IntegerRecord(3, 2, 16));
  values.push_back(IntegerRecord(0, 0, 2, 0));
  for (int i = 0; i < 64; ++i) values.push_back(IntegerRecord(i, 0, 65535));
  // The lock flag is 0, so the two scalings may differ; with the lock on they could not be told
  // apart.
  values.push_back(IntegerRecord(0, 0, 1, 0));
  values.push_back(RealRecord(0.29, 0, 1));
  // Like 0.29, 0.57 times 100 falls just short of the whole number in doubles, so this value also
  // catches a truncated position.
  values.push_back(RealRecord(0.57, 0, 1));
  values.push_back(RealRecord(-0.71, -1, 1));
  values.push_back(RealRecord(0.33, -1, 1));
  Load(values);
  EXPECT_NE(IsDlgButtonChecked(page_, kEllLock), BST_CHECKED);
  EXPECT_EQ(Position(kEllXScaling), 29);
  EXPECT_EQ(Position(kEllYScaling), 57);
  // An offset maps to (value + 1) * 100: -0.71 gives 29 and 0.33 gives 133.
  EXPECT_EQ(Position(kEllXOffset), 29);
  EXPECT_EQ(Position(kEllYOffset), 133);
  EXPECT_EQ(Text(kEllXOffsetLabel), "-0.71");
  EXPECT_EQ(Text(kEllYOffsetLabel), "0.33");
}

}  // namespace
}  // namespace kelv::test
