// The host's page site: the services part reached as plug-ins reach it, the colour model,
// and the host-made colour and fill controls on a page of placeholders.
#include "host/page_site.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "page_host_support.h"
#include "server/host_interfaces.h"
#include "win32/kelv_input.h"

namespace kelv::test {
namespace {

// These ids outlive their placeholders: the control that replaces one takes over its id, so
// GetDlgItem finds the new window under the same number.
constexpr int kColorPlaceholder = 1165;
constexpr int kFillPlaceholder = 1184;

// A dialog of two black-frame placeholders that records the commands it receives.
class PlaceholderPage {
 public:
  // The object must stay at one address, since the window keeps a pointer to it and dialog_ points
  // at controls_. The fixture therefore holds it through a unique_ptr.
  explicit PlaceholderPage(HWND parent) {
    constexpr auto kStyle = static_cast<uint32_t>(WS_CHILD | WS_VISIBLE | SS_BLACKFRAME);
    controls_[0] = {"STATIC", "", kColorPlaceholder, 4, 4, 30, 14, kStyle, 0};
    controls_[1] = {"STATIC", "", kFillPlaceholder, 4, 24, 90, 14, kStyle, 0};
    dialog_.style = 0x46000440;
    dialog_.cx = 106;
    dialog_.cy = 60;
    dialog_.caption = "";
    dialog_.fontName = "MS Sans Serif";
    dialog_.pointSize = 8;
    dialog_.controls = controls_;
    dialog_.controlCount = 2;
    // The last argument comes back as the lParam of WM_INITDIALOG, which is how the static
    // Procedure learns its object.
    window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &dialog_, parent, &Procedure,
                                        reinterpret_cast<LPARAM>(this));
    ShowWindow(window, SW_SHOW);
  }
  ~PlaceholderPage() {
    // Destroying the host window takes the dialog with it, so the handle may already be dead here.
    if (IsWindow(window)) DestroyWindow(window);
  }

  HWND window = nullptr;
  std::vector<std::pair<int, int>> commands;  // id, code

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
      return TRUE;
    }
    // Messages sent before WM_INITDIALOG find no pointer stored yet, hence the null check on self.
    auto* self = reinterpret_cast<PlaceholderPage*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == WM_COMMAND) {
      // The low word of wParam is the control id and the high word the notification code, so a new
      // choice in the fill control is recorded as {1184, CBN_SELCHANGE}.
      self->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    }
    // FALSE hands the message to the dialog's default handling.
    return FALSE;
  }
  res::DialogControl controls_[2];
  res::DialogTemplate dialog_{};
};

class PageSiteTest : public testing::Test {
 protected:
  void SetUp() override {
    parent_ = MakeHostWindow(200, 200);
    ASSERT_NE(parent_, nullptr);
    page_ = std::make_unique<PlaceholderPage>(parent_);
    ASSERT_NE(page_->window, nullptr);
  }
  void TearDown() override {
    // The dialog goes before its parent. Both are gone, along with the controls the site placed in
    // the dialog, by the time site_ is destroyed.
    page_.reset();
    if (IsWindow(parent_)) DestroyWindow(parent_);
  }

  HWND parent_ = nullptr;
  std::unique_ptr<PlaceholderPage> page_;
  host::PageSite site_;
};

TEST_F(PageSiteTest, PluginsReachTheServicesPartWithoutACall) {
  IOptionPageSite* asPlugins = &site_;
  // ServicesOf gets nothing but the interface pointer and must arrive at the same object that the
  // site reports itself.
  EXPECT_EQ(ServicesOf(asPlugins), site_.services());
  // The services part answers through the table the plug-ins use.
  ICanvasServices* services = ServicesOf(asPlugins);
  // Lightness, saturation, hue, alpha: a quarter light, half saturated, hue 5000 of
  // 65536 (an orange), the colour spanning 0.25 * (1 -/+ 0.5) of 65535.
  const uint16_t source[4] = {16384, 32768, 5000, 0x4444};
  // The filler makes a channel that the conversion leaves unwritten show up in the checks.
  Pixel64 out{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
  ASSERT_EQ(services->ConvertColor(&out, source), S_OK);
  // Red is the top of the span, 0.375 * 65535 = 24576 rounded, and blue the bottom, 0.125 * 65535
  // = 8192. Hue 5000 is 5000 / 65536 * 6 = 0.458 of the way from red to yellow, so green is 8192 +
  // 0.458 * 16384, about 15692.
  EXPECT_EQ(out.red, 24576);
  EXPECT_EQ(out.green, 15692);
  EXPECT_EQ(out.blue, 8192);
  // Alpha takes no part in the conversion and passes through unchanged.
  EXPECT_EQ(out.alpha, 0x4444);
  EXPECT_EQ(services->ConvertColor(nullptr, source), E_POINTER);
  ASSERT_EQ(services->SetPrompt("Line Tool: Click and drag"), S_OK);
  ASSERT_EQ(services->SetInfo("10,20"), S_OK);
  EXPECT_EQ(site_.prompt(), "Line Tool: Click and drag");
  EXPECT_EQ(site_.info(), "10,20");
  // The same services part as the canvas's: its colour texts.
  char text[64];
  // Pixel64 lists blue, green, red, alpha, so the third value is the red one; the text shows
  // 0xFFFF as 255.
  ASSERT_EQ(services->FormatColour(text, sizeof(text), Pixel64{0, 0, 0xFFFF, 0xFFFF}), S_OK);
  EXPECT_STREQ(text, "R:255 G:0 B:0 A:255");
}

TEST_F(PageSiteTest, SettingsChangedIsCounted) {
  int calls = 0;
  // The callback and the counter are separate outlets of the same call, and both must see both
  // notifications.
  site_.onSettingsChanged = [&] { ++calls; };
  site_.SettingsChanged();
  site_.SettingsChanged();
  EXPECT_EQ(site_.settingsChangedCount(), 2);
  EXPECT_EQ(calls, 2);
}

TEST_F(PageSiteTest, ColorControlTakesThePlaceholdersPlaceAndNotifiesPicks) {
  HWND placeholder = GetDlgItem(page_->window, kColorPlaceholder);
  // The rectangle has to be read now, because creating the control destroys the placeholder.
  RECT expected = RectIn(placeholder);
  int32_t handle = 0;
  ASSERT_EQ(site_.CreateColorControl(page_->window, kColorPlaceholder, &handle), S_OK);
  ASSERT_NE(handle, 0);
  EXPECT_FALSE(IsWindow(placeholder));
  HWND swatch = nullptr;
  ASSERT_EQ(site_.GetControlWindow(handle, &swatch), S_OK);
  EXPECT_EQ(GetDlgItem(page_->window, kColorPlaceholder), swatch);
  RECT rect = RectIn(swatch);
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.right, expected.right);
  const Pixel64 red{0, 0, 0xFFFF, 0xFFFF};
  ASSERT_EQ(site_.SetControlColor(handle, &red), S_OK);
  Pixel64 got{};
  ASSERT_EQ(site_.GetControlColor(handle, &got), S_OK);
  EXPECT_EQ(std::memcmp(&got, &red, sizeof(got)), 0);
  EXPECT_TRUE(page_->commands.empty());  // setting is not picking
  // The swatch shows the colour.
  Picture picture = Paint(swatch);
  // The mask drops the alpha byte, and the middle pixel stays clear of anything drawn along the
  // edge.
  EXPECT_EQ(picture.at(picture.width / 2, picture.height / 2) & 0xFFFFFF, 0xFF0000u);
  const Pixel64 blue{0xFFFF, 0, 0, 0xFFFF};
  // PickColor acts as the user's pick and is addressed by page and id, not by handle. Unlike
  // SetControlColor it sends the page a command, exactly one.
  ASSERT_TRUE(site_.PickColor(page_->window, kColorPlaceholder, blue));
  ASSERT_EQ(page_->commands.size(), 1u);
  EXPECT_EQ(page_->commands[0], std::make_pair(kColorPlaceholder, int{host::kColorControlChanged}));
  ASSERT_EQ(site_.GetControlColor(handle, &got), S_OK);
  EXPECT_EQ(got.blue, 0xFFFF);
  ASSERT_EQ(site_.DestroyColorControl(handle), S_OK);
  EXPECT_FALSE(IsWindow(swatch));
  // A destroyed handle is dead for good: using it again gives an error.
  EXPECT_EQ(site_.DestroyColorControl(handle), E_INVALIDARG);
  EXPECT_EQ(site_.GetControlColor(handle, &got), E_INVALIDARG);
}

TEST_F(PageSiteTest, FillControlOffersTheMasksModesAndKeepsFiveRecords) {
  int32_t handle = 0;
  // Each bit of the mask offers the mode of its number: 13 is 1 + 4 + 8, so bits 0, 2 and 3.
  ASSERT_EQ(site_.CreateFillControl(page_->window, kFillPlaceholder, 13, &handle), S_OK);
  HWND fill = GetDlgItem(page_->window, kFillPlaceholder);
  ASSERT_NE(fill, nullptr);
  HWND combo = GetWindow(fill, GW_CHILD);
  ASSERT_NE(combo, nullptr);
  // Mask 13: modes 0, 2 and 3.
  ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  std::vector<LRESULT> modes;
  // The item data carries the mode, because the list position does not: position 1 holds mode 2
  // and position 2 holds mode 3.
  for (WPARAM i = 0; i < 3; ++i) modes.push_back(SendMessageA(combo, CB_GETITEMDATA, i, 0));
  EXPECT_EQ(modes, (std::vector<LRESULT>{0, 2, 3}));
  EXPECT_EQ(site_.FillMode(handle), 0);
  // Picking "Color" as a user would notifies the page with the placeholder's id.
  ASSERT_TRUE(KelvPickComboItem(combo, 1));
  ASSERT_FALSE(page_->commands.empty());
  // The command carries the id of the fill control, not that of the combo box inside it.
  EXPECT_EQ(page_->commands.back(), std::make_pair(kFillPlaceholder, int{CBN_SELCHANGE}));
  ASSERT_TRUE(site_.PickColor(page_->window, kFillPlaceholder, Pixel64{100, 200, 300, 400}));
  // One record more than the call fills, so that writing past the fifth would disturb the pattern
  // in the sixth.
  SettingValue records[6];
  std::memset(records, 0xBD, sizeof(records));
  ASSERT_EQ(site_.GetFillSettings(handle, records), S_OK);
  const int32_t expected[5] = {2, 300, 200, 100, 400};  // mode, red, green, blue, alpha
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(records[i].type, kSettingInteger) << i;
    EXPECT_EQ(records[i].integer.value, expected[i]) << i;
    // The mode is a choice among separate values, while the four channels vary continuously.
    EXPECT_EQ(records[i].continuous, i == 0 ? 0 : 1) << i;
    EXPECT_EQ(records[i].enabled, 1) << i;
  }
  // The maximum stays 5 although this mask goes no higher than mode 3.
  EXPECT_EQ(records[0].integer.maximum, 5);
  EXPECT_EQ(records[1].integer.maximum, 65535);
  EXPECT_EQ(records[5].type, static_cast<int32_t>(0xBDBDBDBD));  // nothing past the five
  // Setting a mode the mask does not offer keeps the choice; the colour is taken.
  records[0].integer.value = 4;
  records[1].integer.value = 65535;
  ASSERT_EQ(site_.SetFillSettings(handle, records), S_OK);
  EXPECT_EQ(site_.FillMode(handle), 2);
  records[0].integer.value = 3;
  ASSERT_EQ(site_.SetFillSettings(handle, records), S_OK);
  EXPECT_EQ(site_.FillMode(handle), 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  // Outside mode 2 the colour cannot be picked.
  EXPECT_FALSE(site_.PickColor(page_->window, kFillPlaceholder, Pixel64{1, 2, 3, 4}));
  ASSERT_EQ(site_.DestroyFillControl(handle), S_OK);
  EXPECT_FALSE(IsWindow(fill));
}

TEST_F(PageSiteTest, RefusesUnknownPlaceholdersAndHandles) {
  // Starting at -1 shows that a failed call resets the handle to 0, the value a successful one
  // does not return.
  int32_t handle = -1;
  EXPECT_EQ(site_.CreateColorControl(page_->window, 4242, &handle), E_INVALIDARG);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(site_.CreateFillControl(page_->window, 4242, 31, &handle), E_INVALIDARG);
  SettingValue records[5] = {};
  EXPECT_EQ(site_.GetFillSettings(99, records), E_INVALIDARG);
  EXPECT_EQ(site_.SetFillSettings(99, records), E_INVALIDARG);
  EXPECT_EQ(site_.DestroyFillControl(99), E_INVALIDARG);
  // Colour and fill handles are both plain integers, so the fill calls must check the kind of
  // control as well as whether the handle exists.
  ASSERT_EQ(site_.CreateColorControl(page_->window, kColorPlaceholder, &handle), S_OK);
  EXPECT_EQ(site_.DestroyFillControl(handle), E_INVALIDARG);  // a colour control
  EXPECT_EQ(site_.GetFillSettings(handle, records), E_INVALIDARG);
}

}  // namespace
}  // namespace kelv::test
