// The no-settings page (dialog 151) of the plug-ins without settings, through the module's
// interfaces and the host's page site, as a host shows and resizes it.
#include <gtest/gtest.h>

#include "host/page_site.h"
#include "page_host_support.h"

namespace kelv::test {
namespace {

using host::ComPtr;

constexpr int kText = 1215;

// The plug-ins whose page is dialog 151: solid color, dilate, erode, flip, mirror, fade.
const uint8_t kNoSettingsClasses[] = {0x06, 0x24, 0x25, 0x2B, 0x2E, 0x13};

// The plug-in is a local of each test body, so it is released before TearDown destroys the host
// window and before site_ goes, whose address the plug-in was given.
class NoSettingsPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Api().module, nullptr);
    parent_ = MakeHostWindow(200, 260);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    // One test destroys the host window itself, so the handle is checked first.
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }
  // CreateOptionPage returns no window, so the page is found as the topmost child of the host
  // window; null means that no page is there.
  HWND Page() const { return GetWindow(parent_, GW_CHILD); }

  HWND parent_ = nullptr;
  host::PageSite site_;
};

TEST_F(NoSettingsPageTest, ShowsItsTextOverTheWholePageAndNotifiesOnce) {
  for (uint8_t xx : kNoSettingsClasses) {
    SCOPED_TRACE(testing::Message() << "class " << int{xx});
    ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(xx, IID_IPluginOptions);
    ASSERT_TRUE(plugin);
    // All six classes share one site and its count keeps growing, so the check is relative: the
    // first pass goes from 0 to 1, the second from 1 to 2.
    int before = site_.settingsChangedCount();
    ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
    EXPECT_EQ(site_.settingsChangedCount(), before + 1);
    HWND page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDlgCtrlID(page), 0);
    EXPECT_TRUE(IsWindowVisible(page));
    HWND text = GetDlgItem(page, kText);
    ASSERT_NE(text, nullptr);
    char caption[64] = {};
    GetWindowTextA(text, caption, sizeof(caption));
    EXPECT_STREQ(caption, "No settings to configure");
    ASSERT_EQ(plugin->ResizeOptionPage(parent_), S_OK);
    RECT client = ClientOf(parent_);
    RECT pageRect = RectIn(page);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height the page
    // must have.
    EXPECT_EQ(pageRect.right - pageRect.left, client.right);
    EXPECT_EQ(pageRect.bottom - pageRect.top, client.bottom);
    // RectIn gives coordinates within the parent, here the page, so 0,0 is the page's own corner.
    RECT textRect = RectIn(text);
    EXPECT_EQ(textRect.left, 0);
    EXPECT_EQ(textRect.top, 0);
    EXPECT_EQ(textRect.right, client.right);
    EXPECT_EQ(textRect.bottom, client.bottom);
    SettingValue* values = nullptr;
    // A call that succeeds without writing the count would leave 99 and fail the check below.
    uint32_t count = 99;
    EXPECT_EQ(plugin->GetSettings(&values, &count), S_OK);
    EXPECT_EQ(count, 0u);
    // The next class uses the same host window, so the page must be gone before the pass ends.
    ASSERT_EQ(plugin->DestroyOptionPage(), S_OK);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(Page(), nullptr);
  }
}

TEST_F(NoSettingsPageTest, TextStaysCentredWhenTheHostResizes) {
  ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(0x06, IID_IPluginOptions);
  ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
  for (SIZE size : {SIZE{200, 260}, SIZE{320, 120}, SIZE{140, 300}}) {
    // Resizing the host is a separate step from resizing the page, which follows through
    // ResizeOptionPage. SWP_NOMOVE makes the two zeros count for nothing.
    SetWindowPos(parent_, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_EQ(plugin->ResizeOptionPage(parent_), S_OK);
    RECT text = RectIn(GetDlgItem(Page(), kText));
    EXPECT_EQ(text.right, size.cx);
    EXPECT_EQ(text.bottom, size.cy);
    // DarkBox starts with left at the width and right at -1, so a picture without dark pixels
    // fails the left < right check instead of yielding a false centre.
    RECT ink = DarkBox(Paint(parent_));
    ASSERT_LT(ink.left, ink.right) << size.cx << "x" << size.cy;
    int centre = (ink.left + ink.right) / 2;
    // At a width of 140 the centre may lie from 67 to 73.
    EXPECT_NEAR(centre, size.cx / 2, 3) << size.cx << "x" << size.cy;
    EXPECT_LT(ink.bottom, 40) << "the text stays at the top";
  }
  plugin->DestroyOptionPage();
}

TEST_F(NoSettingsPageTest, SecondCreateReplacesTheFirstPage) {
  ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(0x2B, IID_IPluginOptions);
  ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
  HWND first = Page();
  // No DestroyOptionPage comes between the two calls: the second one has to remove the old page
  // itself.
  ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
  HWND second = Page();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);  // only one page in the host
  plugin->DestroyOptionPage();
}

TEST_F(NoSettingsPageTest, HostDestroyingItsWindowFirstLeavesThePluginUsable) {
  ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(0x24, IID_IPluginOptions);
  ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
  // Destroying a window destroys its children too, so the page disappears without the plug-in
  // being asked.
  DestroyWindow(parent_);
  SettingValue* values = nullptr;
  uint32_t count = 0;
  EXPECT_EQ(plugin->GetSettings(&values, &count), S_OK);
  EXPECT_EQ(plugin->ResizeOptionPage(parent_), S_OK);  // a stale parent is refused quietly
  EXPECT_EQ(plugin->DestroyOptionPage(), S_OK);
}

TEST_F(NoSettingsPageTest, PageIsReleasedWithThePlugin) {
  ComPtr<IPluginOptions> plugin = Create<IPluginOptions>(0x25, IID_IPluginOptions);
  ASSERT_EQ(plugin->CreateOptionPage(&site_, parent_), S_OK);
  HWND page = Page();
  plugin.reset();  // the last reference: the page goes with the object
  EXPECT_FALSE(IsWindow(page));
  // The answer covers the whole module, so an object still held from an earlier test in the same
  // process would fail it as well.
  EXPECT_EQ(Api().canUnloadNow(), S_OK);
}

}  // namespace
}  // namespace kelv::test
