// NumberEdit on a page of its own: clamping on kill-focus, the arrows' step and page step
// (also at the ends of the range), selection on focus, display-only fields.
#include "ui/number_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "page_test_support.h"
#include "ui/framework_window.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"

namespace kelv {
namespace {

// NumberEdit destroys the control with this id and takes over both its place and its id, so the
// same lookup finds the field afterwards.
constexpr int kPlaceholder = 1089;
// A second edit on the page, which gives the focus somewhere else to be.
constexpr int kOther = 1090;

// A page that records the fields' WM_NOTIFY codes.
class RecordingPage : public FrameworkDialog {
 public:
  std::vector<std::pair<int, int>> notes;  // id, code

 protected:
  // Notifications are recorded and go no further; other messages get the framework's usual
  // handling.
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The code arrives unsigned. The cast makes the field's change code read as -1, the value
      // the tests compare with.
      notes.emplace_back(static_cast<int>(header->idFrom), static_cast<int>(header->code));
      return FALSE;
    }
    return DefaultHandling(window, message, wParam, lParam);
  }
};

class NumberEditTest : public test::PageTest {
 protected:
  void SetUp() override {
    test::PageTest::SetUp();
    builder_.Placeholder(kPlaceholder, 4, 4, 50, 12)
        .Control("EDIT", "", kOther, 4, 20, 50, 12, WS_TABSTOP | WS_BORDER);
    // The recorder's address goes along as the creation parameter, so the shared dialog procedure
    // can be tied to this object.
    page_ = CreateDialogIndirectParamA(ModuleInstance(), builder_.Build(), parent_,
                                       FrameworkDialog::Procedure,
                                       reinterpret_cast<LPARAM>(&recorder_));
    ASSERT_NE(page_, nullptr);
    ShowWindow(page_, SW_SHOW);
  }
  void TearDown() override {
    // The field goes while the page that holds its window still exists. Destroying the page is
    // skipped if its window is already gone.
    field_.reset();
    if (IsWindow(page_)) DestroyWindow(page_);
    test::PageTest::TearDown();
  }
  void Attach(double minimum, double maximum, double value, int decimals, double step,
              double pageStep, uint32_t options = 0) {
    // The number format has the test's decimals. Notifications are not expected from attaching,
    // since tests count them from zero.
    field_ = std::make_unique<NumberEdit>(minimum, maximum, value,
                                          NumberFormat{1, decimals, kNumberForField}, step,
                                          pageStep, options);
    // This assertion leaves only the helper, not the test that called it.
    ASSERT_TRUE(field_->AttachNumberEdit(page_, kPlaceholder, 0x50000080));
  }
  std::string Text() const { return test::TextOf(field_->edit()); }
  int Notes() const { return static_cast<int>(recorder_.notes.size()); }

  test::TemplateBuilder builder_{80, 40};
  RecordingPage recorder_;
  HWND page_ = nullptr;
  std::unique_ptr<NumberEdit> field_;
};

TEST_F(NumberEditTest, IsAFrameworkWindowWithAnEditAndArrowsInThePlaceholdersPlace) {
  HWND placeholder = GetDlgItem(page_, kPlaceholder);
  // Measured before Attach, because attaching destroys the placeholder.
  RECT expected = ChildRect(placeholder);
  Attach(0, 100, 15, 0, 1, 5);
  EXPECT_FALSE(IsWindow(placeholder));
  HWND window = GetDlgItem(page_, kPlaceholder);
  ASSERT_EQ(window, field_->window());
  char className[64] = {};
  GetClassNameA(window, className, sizeof(className));
  EXPECT_STREQ(className, "Talix.NoRedrawVH");
  RECT rect = ChildRect(window);
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.right, expected.right);
  ASSERT_NE(field_->edit(), nullptr);
  ASSERT_NE(field_->updown(), nullptr);
  // The style bits handed to AttachNumberEdit must reach the inner edit, not just the outer
  // window.
  EXPECT_EQ(GetWindowLongA(field_->edit(), GWL_STYLE) & 0x50000080, 0x50000080);
  EXPECT_TRUE(GetWindowLongA(field_->updown(), GWL_STYLE) & UDS_ARROWKEYS);
  EXPECT_TRUE(GetWindowLongA(field_->updown(), GWL_STYLE) & UDS_ALIGNRIGHT);
  RECT edit = ChildRect(field_->edit());
  RECT arrows = ChildRect(field_->updown());
  // The arrows sit at the right, over the edit's sunken edge at most.
  EXPECT_GE(arrows.left, edit.right - 2);
  // The arrows' rectangle is relative to the field's window, so its right side is compared with
  // the field's width and not with its position on the page.
  EXPECT_NEAR(arrows.right, rect.right - rect.left, 2);
  EXPECT_EQ(Text(), "15");
}

struct TypedCase {
  const char* typed;
  const char* shown;
  double value;
};

TEST_F(NumberEditTest, TypedValuesAreReadClampedAndShownWhenTheFieldIsLeft) {
  Attach(-10, 1000, 5, 1, 1, 10);
  // The cases run in order on one field. The text without digits keeps the 25 left by the case
  // before it, so moving a row changes what is expected. In "2.5d1" the d marks an exponent, 2.5 *
  // 10 = 25, and " 7,5" reads as 75 because the comma is skipped.
  const TypedCase cases[] = {
      {"12.25", "12.3", 12.25},  // shown rounded half away from zero, kept exact
      {"-0.05", "-0.1", -0.05}, {"1e5", "1000.0", 1000},  // above the maximum: the maximum
      {"-273", "-10.0", -10},                             // below the minimum: the minimum
      {" 7,5", "75.0", 75},                               // blanks and commas between digits
      {"2.5d1", "25.0", 25},    {"pear", "25.0", 25},     // no digits: the value stays
  };
  int notes = 0;
  for (const TypedCase& c : cases) {
    ASSERT_TRUE(KelvTypeText(field_->edit(), c.typed, true)) << c.typed;
    EXPECT_EQ(Notes(), notes) << c.typed;  // typing alone does not notify
    ASSERT_TRUE(KelvLeaveField(field_->edit())) << c.typed;
    EXPECT_EQ(Text(), c.shown) << c.typed;
    // The number keeps its full precision although the text is rounded to one decimal: 12.25 stays
    // 12.25 while 12.3 is shown.
    EXPECT_DOUBLE_EQ(field_->GetNumber(), c.value) << c.typed;
    // Exactly one notification for each field left after typing, even where the value did not
    // change.
    EXPECT_EQ(Notes(), ++notes) << c.typed;
    EXPECT_EQ(recorder_.notes.back(), std::make_pair(kPlaceholder, -1));
  }
}

TEST_F(NumberEditTest, LeavingWithoutAnEditDoesNotNotify) {
  Attach(0, 100, 50, 0, 1, 10);
  SetFocus(field_->edit());
  ASSERT_TRUE(KelvLeaveField(field_->edit()));
  EXPECT_EQ(Notes(), 0);
}

TEST_F(NumberEditTest, GettingTheFocusSelectsTheWholeText) {
  Attach(0, 10000, 1234, 0, 1, 10);
  // Moves the focus away first. Setting it on a control that already has it would send no focus
  // message, and nothing would be selected.
  SetFocus(GetDlgItem(page_, kOther));
  SetFocus(field_->edit());  // as Tab gives it
  DWORD start = 0, end = 0;
  SendMessageA(field_->edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // The end is exclusive, so 0 to 4 covers the four digits.
  EXPECT_EQ(end, 4u);
}

TEST_F(NumberEditTest, ArrowsStepByStepAndHeldArrowsByPageStep) {
  Attach(0, 100, 50, 0, 1, 10);
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), true));
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 51);
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), false));
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), false));
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 49);
  EXPECT_EQ(Text(), "49");
  // One notification for each of the three clicks.
  EXPECT_EQ(Notes(), 3);
  ASSERT_TRUE(KelvPressKey(field_->edit(), VK_UP));  // the arrows' buddy takes arrow keys
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 50);
  // Held long enough, the arrows report changes larger than one: the page step applies.
  double before = field_->GetNumber();
  ASSERT_TRUE(KelvHoldUpDown(field_->updown(), false, 40));
  // The field starts from 50 here and must fall below 40. How far it falls is not fixed, as that
  // depends on how the held arrows repeat.
  EXPECT_LT(field_->GetNumber(), before - 10);
}

TEST_F(NumberEditTest, ArrowAtTheMinimumKeepsTheMinimumAndStillNotifies) {
  Attach(3, 20, 3, 0, 1, 5);
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), false));
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 3);
  EXPECT_EQ(Text(), "3");
  EXPECT_EQ(Notes(), 1);
  // A second click must still get through. An arrow control that stopped at its own end would send
  // nothing and the count would stay at 1.
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), false));
  EXPECT_EQ(Notes(), 2);
  // Setting the number from code adds no notification, so the count of 3 below comes from the
  // click alone.
  field_->SetNumber(20, FALSE);
  ASSERT_TRUE(KelvClickUpDown(field_->updown(), true));
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 20);
  EXPECT_EQ(Notes(), 3);
}

TEST_F(NumberEditTest, SetNumberClampsUnlessExact) {
  Attach(0, 360, 0, 1, 1, 10);
  field_->SetNumber(400, FALSE);
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 360);
  // TRUE skips the clamp: 400 stays although the maximum is 360, and the text shows it too.
  field_->SetNumber(400, TRUE);
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 400);
  EXPECT_EQ(Text(), "400.0");
  EXPECT_EQ(Notes(), 0);  // setting is not a user change
}

TEST_F(NumberEditTest, FieldTextsFollowTheEditGroupingPreference) {
  Attach(0, 100000, 12345, 0, 1, 10);
  EXPECT_EQ(Text(), "12345");
  // The preference belongs to the module and not to the field. The new number set next is
  // formatted with it.
  Module()->display.editCommas = 1;
  field_->SetNumber(23456, FALSE);
  EXPECT_EQ(Text(), "23,456");
  // A grouped text reads back as the same number.
  ASSERT_TRUE(KelvTypeText(field_->edit(), "34,567", true));
  ASSERT_TRUE(KelvLeaveField(field_->edit()));
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 34567);
}

TEST_F(NumberEditTest, EnablingTheFieldEnablesEditAndArrowsTogether) {
  Attach(0, 100, 50, 0, 1, 10);
  EnableWindow(field_->window(), FALSE);
  // Disabling a parent does not set the disabled state of its children, which is what this reads.
  // The field has to pass the change on to both controls itself.
  EXPECT_FALSE(IsWindowEnabled(field_->edit()));
  EXPECT_FALSE(IsWindowEnabled(field_->updown()));
  // The click helper reports failure on disabled arrows.
  EXPECT_FALSE(KelvClickUpDown(field_->updown(), true));
  EnableWindow(field_->window(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(field_->edit()));
  EXPECT_TRUE(IsWindowEnabled(field_->updown()));
}

TEST_F(NumberEditTest, DisplayOnlyFieldsShowTheValueRightAligned) {
  Attach(0, 100, 42.5, 1, 1, 10, kNumberDisplayOnly);
  // There are no arrows in this mode, so callers must expect null here. The edit accessor returns
  // a static control instead.
  EXPECT_EQ(field_->updown(), nullptr);
  char className[64] = {};
  GetClassNameA(field_->edit(), className, sizeof(className));
  EXPECT_STREQ(className, "Static");
  EXPECT_TRUE(GetWindowLongA(field_->edit(), GWL_STYLE) & SS_RIGHT);
  EXPECT_EQ(Text(), "42.5");
}

TEST_F(NumberEditTest, ParentDestroyMessageDestroysTheField) {
  Attach(0, 100, 50, 0, 1, 10);
  // Kept in a local because the field gives up its windows when the message arrives.
  HWND window = field_->window();
  SendMessageA(window, ParentDestroyMessage(), 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(field_->edit(), nullptr);
  // The object outlives its window: with no edit to write to, the number is still stored and can
  // be read back.
  field_->SetNumber(60, FALSE);
  EXPECT_DOUBLE_EQ(field_->GetNumber(), 60);
}

}  // namespace
}  // namespace kelv
