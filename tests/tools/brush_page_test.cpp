// The brushes' page across the module boundary: dialog 112 with dialog 111 in place of
// its placeholder, the lock of the sizes, the labels and the change sink.
#include "tools/brush_page.h"

#include <gtest/gtest.h>

#include <cstring>

#include "resources/resource_ids.h"
#include "support/page_fixture.h"
#include "support/setting_records.h"
#include "tests/tools/tool_objects.h"
#include "tools/brush.h"

namespace kelv::test {
namespace {

// Drives the brush settings page through real window controls and compares three views of the same
// state: the labels, the setting records read back, and the count of change notices. The fixture
// opens the page for the round brush and keeps the nested shape page, whose controls are reached
// through Inner, while hardness sits on the outer page and is reached through Item. A slider is a
// container window, so dragging first searches its direct children for the common trackbar
// control. Input goes in by typing, clicking or dragging, or by loading records, and Settings
// reads the outcome.
HWND TrackbarIn(HWND slider) {
  for (HWND child = GetWindow(slider, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof(name));
    if (std::strcmp(name, "msctls_trackbar32") == 0) return child;
  }
  return nullptr;
}

class BrushPageTest : public PluginPageTest {
 protected:
  BrushPageTest() : PluginPageTest(240, 420) {}
  void SetUp() override {
    PluginPageTest::SetUp();
    // A fatal assertion inside Open returns from Open alone; the wrapper stops SetUp too, so the
    // lookup below doesn't run on a page that failed to open.
    ASSERT_NO_FATAL_FAILURE(Open(kRoundBrush));
    inner_ = Item(IDC_BRUSH_SHAPE_PAGE);
    ASSERT_NE(inner_, nullptr);
  }
  HWND Inner(int id) const { return GetDlgItem(inner_, id); }
  std::string InnerText(int id) const { return Text(Inner(id)); }
  // The assertions here leave just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // stop the test when the trackbar is missing.
  void Drag(HWND slider, int position) {
    HWND trackbar = TrackbarIn(slider);
    ASSERT_NE(trackbar, nullptr);
    ASSERT_TRUE(KelvDragTrackbar(trackbar, position));
  }

  // A child window of page_, found anew in each SetUp; the fixture doesn't destroy it itself.
  HWND inner_ = nullptr;
};

TEST_F(BrushPageTest, FreshPageShowsTheInitialValues) {
  // The shape page takes the placeholder's place and id.
  EXPECT_EQ(GetParent(inner_), page_);
  EXPECT_NE(Inner(IDC_BRUSH_WIDTH), nullptr);
  EXPECT_TRUE(IsDlgButtonChecked(inner_, IDC_BRUSH_LOCK) == BST_CHECKED);
  EXPECT_EQ(InnerText(IDC_BRUSH_OPACITY_LABEL), "100%");
  EXPECT_EQ(InnerText(IDC_BRUSH_DENSITY_LABEL), "100%");
  EXPECT_EQ(InnerText(IDC_BRUSH_STEP_LABEL), "1");
  EXPECT_EQ(InnerText(IDC_BRUSH_WIDTH_UNIT), "pixels");
  EXPECT_EQ(Text(IDC_BRUSH_HARDNESS_LABEL), "0%");
  // Fractions are stored in 0 to 1 while the labels show percent: the two records at 1.0 belong to
  // the labels reading 100%.
  ASSERT_NO_FATAL_FAILURE(ExpectRecords(Settings(), {{kSettingInteger, 1, 1, 100, 1},
                                                     {kSettingInteger, 1, 1, 100, 1},
                                                     {kSettingReal, 1.0, 0, 1, 1},
                                                     {kSettingReal, 1.0, 0, 1, 1},
                                                     {kSettingInteger, 1, 1, 100, 1},
                                                     {kSettingInteger, 1, 0, 1, 0},
                                                     {kSettingReal, 0.0, 0, 360, 1},
                                                     {kSettingReal, 0.0, 0, 1, 1}}));
}

TEST_F(BrushPageTest, LockedHeightFollowsTheWidth) {
  // The notice count keeps running, so tests compare it with an earlier reading. One edit may
  // notify more than once, hence greater-than and not plus one.
  const int before = Changes();
  ASSERT_NO_FATAL_FAILURE(Type(Inner(IDC_BRUSH_WIDTH), "12"));
  EXPECT_GT(Changes(), before);  // the inner page's change reaches the sink
  const auto values = Settings();
  EXPECT_EQ(values[Brush::kWidth].integer.value, 12);
  EXPECT_EQ(values[Brush::kHeight].integer.value, 12);
  EXPECT_EQ(values[Brush::kHeight].enabled, 0);  // its field is disabled
  // Unlocked, the height is free again.
  ASSERT_TRUE(KelvClick(Inner(IDC_BRUSH_LOCK)));
  ASSERT_NO_FATAL_FAILURE(Type(Inner(IDC_BRUSH_HEIGHT), "30"));
  const auto unlocked = Settings();
  EXPECT_EQ(unlocked[Brush::kWidth].integer.value, 12);
  EXPECT_EQ(unlocked[Brush::kHeight].integer.value, 30);
  EXPECT_EQ(unlocked[Brush::kHeight].enabled, 1);
  EXPECT_EQ(unlocked[Brush::kLockSizes].integer.value, 0);
}

TEST_F(BrushPageTest, SlidersStoreFractionsAndRewriteTheirLabels) {
  int before = Changes();
  // Position 40 becomes the fraction 0.4 and the label 40%, while the step slider further down
  // stores its position 7 as a plain integer.
  ASSERT_NO_FATAL_FAILURE(Drag(Inner(IDC_BRUSH_OPACITY), 40));
  EXPECT_GT(Changes(), before);
  EXPECT_EQ(InnerText(IDC_BRUSH_OPACITY_LABEL), "40%");
  ASSERT_NO_FATAL_FAILURE(Drag(Inner(IDC_BRUSH_STEP), 7));
  EXPECT_EQ(InnerText(IDC_BRUSH_STEP_LABEL), "7");
  // Read again because the two drags above have already raised the count; the old value would let
  // a silent hardness slider pass.
  before = Changes();
  ASSERT_NO_FATAL_FAILURE(Drag(Item(IDC_BRUSH_HARDNESS), 70));
  EXPECT_GT(Changes(), before);
  EXPECT_EQ(Text(IDC_BRUSH_HARDNESS_LABEL), "70%");
  const auto values = Settings();
  EXPECT_DOUBLE_EQ(values[Brush::kOpacity].real.value, 0.4);
  EXPECT_EQ(values[Brush::kStep].integer.value, 7);
  EXPECT_DOUBLE_EQ(values[Brush::kHardness].real.value, 0.7);
}

TEST_F(BrushPageTest, LoadingSetsEveryControlWithoutApplyingTheLock) {
  BrushSettings s;
  // Unequal sizes with the lock on are a pair that typing cannot produce, so a height of 20 after
  // loading shows the records were taken as given.
  s.width = 10, s.height = 20, s.lock = 1;
  // 0.257 separates truncation from rounding, which would show 26%. The slider keeps whole
  // percents, so the value reads back as 0.25, while the rotation keeps its half degree.
  s.opacity = 0.257, s.density = 0.5, s.step = 9, s.rotation = 45.5, s.hardness = 0.3;
  auto records = s.Records();
  // The enabled flag has to travel both ways: it disables the slider on loading and comes back as
  // 0 in the records.
  records[Brush::kDensity].enabled = 0;
  ASSERT_NO_FATAL_FAILURE(Load(records));                // the sink hears once
  EXPECT_EQ(InnerText(IDC_BRUSH_OPACITY_LABEL), "25%");  // trunc(25.7)
  EXPECT_EQ(InnerText(IDC_BRUSH_STEP_LABEL), "9");
  EXPECT_EQ(Text(IDC_BRUSH_HARDNESS_LABEL), "30%");
  EXPECT_FALSE(IsWindowEnabled(Inner(IDC_BRUSH_DENSITY)));
  const auto values = Settings();
  EXPECT_EQ(values[Brush::kHeight].integer.value, 20);  // not made equal to the width
  EXPECT_DOUBLE_EQ(values[Brush::kOpacity].real.value, 0.25);
  EXPECT_DOUBLE_EQ(values[Brush::kRotation].real.value, 45.5);
  EXPECT_EQ(values[Brush::kDensity].enabled, 0);
  EXPECT_EQ(values[Brush::kLockSizes].integer.value, 1);
}

}  // namespace
}  // namespace kelv::test
