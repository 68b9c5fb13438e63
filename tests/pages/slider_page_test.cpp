// A plug-in page with framework sliders, across the module boundary: the brightness and
// contrast page (dialog 114: sliders 1051 and 1052, labels 1053 and 1054 showing
// 2 x value - 100 as percent), operated through the input helpers as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/page_site.h"
#include "page_host_support.h"
#include "win32/kelv_input.h"

namespace kelv::test {
namespace {

using host::ComPtr;

constexpr uint8_t kBrightnessContrast = 0x1E;
constexpr int kContrastSlider = 1052;
constexpr int kContrastLabel = 1054;

// The slider with the dialog id is a container; the real trackbar is one of its direct children,
// found by class name. Null means it has none.
HWND TrackbarIn(HWND slider) {
  for (HWND child = GetWindow(slider, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[64] = {};
    GetClassNameA(child, name, sizeof(name));
    if (std::strcmp(name, "msctls_trackbar32") == 0) return child;
  }
  return nullptr;
}

// An integer record as a host writes one.
void PutInteger(SettingValue& record, int32_t value, bool enabled) {
  // Clearing first leaves no stale bytes in the parts that are not set below.
  std::memset(&record, 0, sizeof(record));
  record.type = kSettingInteger;
  record.continuous = 1;
  record.enabled = enabled ? 1 : 0;
  // The order is value, minimum, maximum.
  record.integer = {value, 0, 100};
}

std::string Text(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

class SliderPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Api().module, nullptr);
    parent_ = MakeHostWindow(200, 260);
    plugin_ = Create<IPluginOptions>(kBrightnessContrast, IID_IPluginOptions);
    ASSERT_TRUE(parent_ && plugin_);
    // The page is created here, so its first notification is already counted when a test body
    // starts.
    ASSERT_EQ(plugin_->CreateOptionPage(&site_, parent_), S_OK);
    page_ = GetWindow(parent_, GW_CHILD);
    if (!page_ || !GetDlgItem(page_, kContrastSlider)) {
      // Skipping in SetUp keeps the test body from running, but TearDown still runs, with
      // trackbar_ null.
      GTEST_SKIP() << "the brightness/contrast page has no slider " << kContrastSlider;
    }
    trackbar_ = TrackbarIn(GetDlgItem(page_, kContrastSlider));
    ASSERT_NE(trackbar_, nullptr);
  }
  void TearDown() override {
    // C++ destroys site_ before plugin_, being declared after it, so the page is taken down here
    // while the site still exists. The plug-in is null if its creation failed.
    if (plugin_) plugin_->DestroyOptionPage();
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }

  HWND parent_ = nullptr;
  HWND page_ = nullptr;
  HWND trackbar_ = nullptr;
  ComPtr<IPluginOptions> plugin_;
  host::PageSite site_;
};

TEST_F(SliderPageTest, DraggingNotifiesTheSiteAndGetSettingsReadsThePage) {
  EXPECT_EQ(site_.settingsChangedCount(), 1);  // the page's initialisation
  EXPECT_EQ(Text(GetDlgItem(page_, kContrastLabel)), "0%");
  ASSERT_TRUE(KelvDragTrackbar(trackbar_, 80));
  // A drag may notify more than once on its way, so only a rise is required.
  EXPECT_GT(site_.settingsChangedCount(), 1);
  // The label shows 2 * 80 - 100 = 60, while the setting read below is the raw 80.
  EXPECT_EQ(Text(GetDlgItem(page_, kContrastLabel)), "60%");
  SettingValue* values = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(plugin_->GetSettings(&values, &count), S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(values[1].type, kSettingInteger);
  EXPECT_EQ(values[1].integer.value, 80);
  EXPECT_EQ(values[1].continuous, 1);
  EXPECT_EQ(values[1].enabled, 1);
}

TEST_F(SliderPageTest, SetSettingsWithUpdateLoadsThePageAndNotifiesOnce) {
  SettingValue values[2] = {};
  PutInteger(values[0], 10, true);
  // The contrast record is written as disabled, which must reach the page as a greyed trackbar.
  PutInteger(values[1], 25, false);
  int before = site_.settingsChangedCount();
  ASSERT_EQ(plugin_->SetSettings(values, 2, TRUE), S_OK);
  // Two values change, yet the load as a whole counts as one notification.
  EXPECT_EQ(site_.settingsChangedCount(), before + 1);
  // 2 * 25 - 100 = -50.
  EXPECT_EQ(Text(GetDlgItem(page_, kContrastLabel)), "-50%");
  EXPECT_FALSE(IsWindowEnabled(trackbar_));
  // Without the update flag the page keeps what it shows.
  PutInteger(values[1], 90, true);
  ASSERT_EQ(plugin_->SetSettings(values, 2, FALSE), S_OK);
  EXPECT_EQ(site_.settingsChangedCount(), before + 1);
  // Had the page been reloaded, the label would read 80%, from 2 * 90 - 100.
  EXPECT_EQ(Text(GetDlgItem(page_, kContrastLabel)), "-50%");
}

}  // namespace
}  // namespace kelv::test
