// The option page object operated as a user would: a test page with a slider, a numeric
// field, two value labels and a check box, built from a template in memory.
#include "ui/option_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_test_support.h"
#include "server/settings_array.h"
#include "ui/framework_window.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"

namespace kelv {
namespace {

constexpr int kSlider = 1051;
constexpr int kSliderLabel = 1053;
constexpr int kField = 1089;
constexpr int kFieldLabel = 1095;
constexpr int kCheck = 1100;

// Slider 0..100 (page 10), value 50, in setting 0; field 3..20 (step 1, page 5), value 5, in
// setting 1 as an integer; the slider's label shows 2 * value - 100 as percent.
const SliderSpec kSliders[] = {{kSlider, 0, 50, 0, 100, 10, 1, 1}};
const FieldSpec kFields[] = {
    {kField, 1, 3.0, 20.0, 5.0, 0, 1.0, 5.0, 0, true},
};
const LabelSpec kLabels[] = {
    {kSliderLabel, kSlider, {0, 0, kNumberPercent}, 2.0, -100.0},
    {kFieldLabel, kField, {1, 1, 0}},
};

// The check box is the page's own control: setting 2, 1 when checked.
class TestPage : public OptionPage {
 public:
  explicit TestPage(IOptionPageSite* site)
      : OptionPage(PageRequest{0, site, nullptr, 3}, PageControls{kSliders, kFields, kLabels, {}}) {
  }

  // While loading, the page moves its slider with notification, as pages that couple
  // controls do; the loading flag must keep that from reaching the site.
  bool notifyWhileLoading = false;
  std::vector<int> changed;

 protected:
  void InitControls() override { CheckDlgButton(window(), kCheck, BST_CHECKED); }
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT hr = OptionPage::StoreControls(values);
    HWND check = GetDlgItem(window(), kCheck);
    SetIntegerSetting(values[2], IsDlgButtonChecked(window(), kCheck) == BST_CHECKED ? 1 : 0, 0, 1,
                      0, IsWindowEnabled(check));
    return hr;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT hr = OptionPage::LoadControls(values);
    CheckDlgButton(window(), kCheck, values[2].integer.value ? BST_CHECKED : BST_UNCHECKED);
    EnableFromRecord(GetDlgItem(window(), kCheck), values[2]);
    if (notifyWhileLoading) Slider(kSlider)->SetSliderValue(values[0].integer.value, TRUE, TRUE);
    return hr;
  }
  void OnControlChanged(int id) override { changed.push_back(id); }
};

class OptionPageTest : public test::PageTest {
 protected:
  void SetUp() override {
    test::PageTest::SetUp();
    // 106 x 60 units: slider placeholder, its label, field placeholder, its label, check box.
    builder_.Placeholder(kSlider, 4, 4, 80, 14)
        .Control("STATIC", "", kSliderLabel, 86, 6, 18, 8, SS_RIGHT)
        .Placeholder(kField, 4, 22, 40, 12)
        .Control("STATIC", "", kFieldLabel, 48, 24, 30, 8, 0)
        .Control("BUTTON", "Lock", kCheck, 4, 40, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
    page_ = new TestPage(&site_);
    ASSERT_TRUE(page_->CreateIndirect(parent_, builder_.Build()));
    window_ = page_->window();
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (page_) {
      page_->DestroyPageWindow();
      page_->Release();
    }
    test::PageTest::TearDown();
  }

  HWND Trackbar() const { return page_->Slider(kSlider)->trackbar(); }
  HWND Edit() const { return page_->Field(kField)->edit(); }
  std::string Label(int id) const { return test::TextOf(GetDlgItem(window_, id)); }

  std::vector<SettingValue> Store() {
    std::vector<SettingValue> values(3);
    for (SettingValue& v : values) std::memset(&v, 0xBD, sizeof(v));
    for (SettingValue& v : values) v.type = kSettingEmpty;  // no buffer to free
    EXPECT_EQ(page_->StoreSettings(values.data()), S_OK);
    return values;
  }

  test::TemplateBuilder builder_{106, 60};
  test::CountingSite site_;
  TestPage* page_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(OptionPageTest, InitialisationReplacesPlaceholdersUpdatesLabelsAndNotifiesOnce) {
  EXPECT_EQ(site_.changes, 1);
  EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_ID), 0);
  EXPECT_TRUE(IsWindowVisible(window_));
  // The placeholders are gone; the framework controls took their ids and rectangles.
  HWND slider = GetDlgItem(window_, kSlider);
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider, page_->Slider(kSlider)->window());
  RECT rect = ChildRect(slider);
  EXPECT_EQ(rect.left, 6);
  EXPECT_EQ(rect.right - rect.left, 120);  // 80 units
  EXPECT_EQ(SendMessageA(Trackbar(), TBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(GetDlgItem(window_, kField), page_->Field(kField)->window());
  EXPECT_EQ(test::TextOf(Edit()), "5");
  EXPECT_EQ(Label(kSliderLabel), "0%");
  EXPECT_EQ(Label(kFieldLabel), "5.0");
  EXPECT_EQ(IsDlgButtonChecked(window_, kCheck), static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(page_->changed.empty());  // nothing the user did
}

TEST_F(OptionPageTest, DraggingTheSliderUpdatesItsLabelAndNotifies) {
  ASSERT_TRUE(KelvDragTrackbar(Trackbar(), 75));
  EXPECT_EQ(page_->Slider(kSlider)->GetSliderValue(), 75);
  EXPECT_EQ(Label(kSliderLabel), "50%");
  EXPECT_GT(site_.changes, 1);
  ASSERT_FALSE(page_->changed.empty());
  EXPECT_EQ(page_->changed.back(), kSlider);
  std::vector<SettingValue> values = Store();
  EXPECT_EQ(values[0].type, kSettingInteger);
  EXPECT_EQ(values[0].integer.value, 75);
  EXPECT_EQ(values[0].integer.minimum, 0);
  EXPECT_EQ(values[0].integer.maximum, 100);
  EXPECT_EQ(values[0].continuous, 1);
  EXPECT_EQ(values[0].enabled, 1);
}

TEST_F(OptionPageTest, TypingIntoTheFieldStoresTheClampedValue) {
  int before = site_.changes;
  ASSERT_TRUE(KelvTypeText(Edit(), "12", true));
  EXPECT_EQ(site_.changes, before);  // nothing until the field is left
  ASSERT_TRUE(KelvLeaveField(Edit()));
  EXPECT_EQ(site_.changes, before + 1);
  EXPECT_EQ(Label(kFieldLabel), "12.0");
  ASSERT_TRUE(KelvTypeText(Edit(), "250", true));
  ASSERT_TRUE(KelvLeaveField(Edit()));
  EXPECT_EQ(test::TextOf(Edit()), "20");
  std::vector<SettingValue> values = Store();
  EXPECT_EQ(values[1].type, kSettingInteger);
  EXPECT_EQ(values[1].integer.value, 20);
  EXPECT_EQ(values[1].integer.minimum, 3);
  EXPECT_EQ(values[1].integer.maximum, 20);
}

TEST_F(OptionPageTest, CheckBoxClicksNotify) {
  int before = site_.changes;
  ASSERT_TRUE(KelvClick(GetDlgItem(window_, kCheck)));
  EXPECT_EQ(site_.changes, before + 1);
  EXPECT_EQ(Store()[2].integer.value, 0);
}

TEST_F(OptionPageTest, LoadingSetsControlsEnablesThemAndNotifiesExactlyOnce) {
  page_->notifyWhileLoading = true;
  SettingValue values[3] = {};
  SetIntegerSetting(values[0], 30, 0, 100, 1, false);  // slider disabled
  SetIntegerSetting(values[1], 7, 3, 20, 1, true);
  SetIntegerSetting(values[2], 0, 0, 1, 0, true);
  int before = site_.changes;
  EXPECT_EQ(page_->LoadSettings(values), S_OK);
  EXPECT_EQ(site_.changes, before + 1);
  EXPECT_TRUE(page_->changed.empty());
  EXPECT_FALSE(page_->loading());
  EXPECT_EQ(SendMessageA(Trackbar(), TBM_GETPOS, 0, 0), 30);
  EXPECT_FALSE(IsWindowEnabled(page_->Slider(kSlider)->window()));
  EXPECT_FALSE(IsWindowEnabled(Trackbar()));  // the trackbar follows its window
  EXPECT_EQ(test::TextOf(Edit()), "7");
  EXPECT_EQ(Label(kSliderLabel), "-40%");
  EXPECT_EQ(IsDlgButtonChecked(window_, kCheck), static_cast<UINT>(BST_UNCHECKED));
  std::vector<SettingValue> stored = Store();
  EXPECT_EQ(stored[0].integer.value, 30);
  EXPECT_EQ(stored[0].enabled, 0);
  EXPECT_EQ(stored[1].enabled, 1);
}

TEST_F(OptionPageTest, LoadingIgnoresRecordsOfAnotherType) {
  SettingValue values[3] = {};
  SetTextSetting(values[0], u"fifty", 5, 0, true);
  SetRealSetting(values[1], 9.75, 3.0, 20.0, 1, true);
  SetIntegerSetting(values[2], 1, 0, 1, 0, true);
  EXPECT_EQ(page_->LoadSettings(values), S_OK);
  EXPECT_EQ(page_->Slider(kSlider)->GetSliderValue(), 50);  // the text is not a value
  EXPECT_EQ(test::TextOf(Edit()), "10");                    // a real record is taken, shown rounded
  for (SettingValue& v : values) FreeSetting(v);
}

TEST_F(OptionPageTest, LabelIsWrittenOnlyWhenItsTextChanges) {
  HWND label = GetDlgItem(window_, kSliderLabel);
  test::SetTextCounter counter(label);
  page_->Slider(kSlider)->SetSliderValue(100, TRUE, TRUE);
  EXPECT_EQ(Label(kSliderLabel), "100%");
  EXPECT_EQ(counter.count(), 1);
  // The same value again, and a change of the other control: "100%" stays untouched.
  page_->Slider(kSlider)->SetSliderValue(100, TRUE, TRUE);
  ASSERT_TRUE(KelvClick(GetDlgItem(window_, kCheck)));
  EXPECT_EQ(counter.count(), 1);
}

TEST_F(OptionPageTest, DisabledControlsStoreTheirState) {
  EnableWindow(page_->Field(kField)->window(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(Edit()));
  EXPECT_FALSE(IsWindowEnabled(page_->Field(kField)->updown()));
  EXPECT_EQ(Store()[1].enabled, 0);
}

TEST_F(OptionPageTest, DestroyingThePageDestroysItsControlsAndKeepsTheObject) {
  HWND slider = page_->Slider(kSlider)->window();
  HWND field = page_->Field(kField)->window();
  EXPECT_EQ(page_->DestroyPageWindow(), S_OK);
  EXPECT_EQ(page_->window(), nullptr);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(IsWindow(slider));
  EXPECT_FALSE(IsWindow(field));
  EXPECT_EQ(page_->Slider(kSlider)->window(), nullptr);
  // The values stay readable from the object.
  EXPECT_EQ(page_->Slider(kSlider)->GetSliderValue(), 50);
  EXPECT_EQ(page_->DestroyPageWindow(), S_OK);  // nothing left to destroy
}

TEST_F(OptionPageTest, TheHostDestroyingItsWindowTakesThePageWindowWithIt) {
  DestroyWindow(parent_);
  parent_ = nullptr;
  EXPECT_EQ(page_->window(), nullptr);
  EXPECT_EQ(page_->DestroyPageWindow(), S_OK);
}

TEST_F(OptionPageTest, ParentDestroyMessageMakesFrameworkControlsDestroyThemselves) {
  HWND slider = page_->Slider(kSlider)->window();
  HWND field = page_->Field(kField)->window();
  SendParentDestroy(window_);
  EXPECT_FALSE(IsWindow(slider));
  EXPECT_FALSE(IsWindow(field));
  EXPECT_TRUE(IsWindow(GetDlgItem(window_, kCheck)));  // plain controls ignore it
}

}  // namespace
}  // namespace kelv
