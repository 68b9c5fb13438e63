// SliderControl on a page of its own: the scale rule, the value message and the three
// WM_NOTIFY codes, operated through the input helpers.
#include "ui/slider_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_test_support.h"
#include "ui/framework_window.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"

namespace kelv {
namespace {

// A slider takes the place of a placeholder on a real dialog page and reports to that page by
// window messages, which the page records in order. Each test attaches a slider with its own
// numbers, operates it through the trackbar, the input helpers or its setters, and then reads the
// recorded values and codes. The page has to exist before a slider is attached, and the slider is
// released before the page is destroyed.
constexpr int kPlaceholder = 1203;

// A page that records what its slider tells it.
class RecordingPage : public FrameworkDialog {
 public:
  // One list holds both kinds of message, so their order relative to each other can be checked.
  struct Event {
    UINT message;  // kSliderValueMessage or WM_NOTIFY
    int id;
    LPARAM value;  // the value, or the notification code
  };
  std::vector<Event> events;

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kSliderValueMessage) {
      events.push_back({message, static_cast<int>(wParam), lParam});
      return FALSE;
    }
    // The header is read during the message and its fields are copied, because the sender's
    // structure need not outlive the call.
    if (message == WM_NOTIFY) {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The code is unsigned in NMHDR. Going through int first keeps -1 as -1; widened directly to
      // a 64-bit LPARAM it would become 4294967295.
      events.push_back({message, static_cast<int>(header->idFrom),
                        static_cast<LPARAM>(static_cast<int>(header->code))});
      return FALSE;
    }
    return DefaultHandling(window, message, wParam, lParam);
  }
};

class SliderControlTest : public test::PageTest {
 protected:
  void SetUp() override {
    test::PageTest::SetUp();
    builder_.Placeholder(kPlaceholder, 4, 4, 100, 14);
    // The recorder goes in as the creation parameter, which connects the window to this object. It
    // is a fixture member, so it outlives the window.
    page_ = CreateDialogIndirectParamA(ModuleInstance(), builder_.Build(), parent_,
                                       FrameworkDialog::Procedure,
                                       reinterpret_cast<LPARAM>(&recorder_));
    ASSERT_NE(page_, nullptr);
    // The template style does not include the visible bit, so the page stays hidden until it is
    // shown here.
    ShowWindow(page_, SW_SHOW);
  }
  // The order reverses the set-up: slider, page, then the host window and module in the base
  // class. IsWindow also covers a page that was never created.
  void TearDown() override {
    slider_.reset();
    if (IsWindow(page_)) DestroyWindow(page_);
    test::PageTest::TearDown();
  }
  // A failed assertion here returns only from Attach, not from the test that called it.
  void Attach(int32_t value, int32_t minimum, int32_t maximum, int32_t pageSize, int32_t lineSize,
              int32_t scale) {
    slider_ = std::make_unique<SliderControl>(value, minimum, maximum, pageSize, lineSize, scale);
    ASSERT_TRUE(slider_->AttachSlider(page_, kPlaceholder, 0x50010000));
  }
  // For messages without parameters. Results are in trackbar units, which are the slider's values
  // divided by its scale.
  LRESULT Track(UINT message) const { return SendMessageA(slider_->trackbar(), message, 0, 0); }
  std::vector<LPARAM> Values() const {
    std::vector<LPARAM> values;
    for (const auto& e : recorder_.events) {
      if (e.message == kSliderValueMessage) values.push_back(e.value);
    }
    return values;
  }
  // The codes seen in these tests are -1 for a released thumb, -2 for a cancelled drag and -3 for
  // a released key.
  std::vector<LPARAM> Codes() const {
    std::vector<LPARAM> codes;
    for (const auto& e : recorder_.events) {
      if (e.message == WM_NOTIFY) codes.push_back(e.value);
    }
    return codes;
  }

  test::TemplateBuilder builder_{120, 40};
  RecordingPage recorder_;
  HWND page_ = nullptr;
  std::unique_ptr<SliderControl> slider_;
};

TEST_F(SliderControlTest, TakesThePlaceholdersPlaceAndId) {
  HWND placeholder = GetDlgItem(page_, kPlaceholder);
  // The rectangle has to be read before Attach, which destroys the placeholder.
  RECT expected = ChildRect(placeholder);
  Attach(0, 0, 100, 10, 1, 1);
  EXPECT_FALSE(IsWindow(placeholder));
  HWND window = GetDlgItem(page_, kPlaceholder);
  ASSERT_EQ(window, slider_->window());
  RECT rect = ChildRect(window);
  EXPECT_EQ(rect.left, expected.left);
  EXPECT_EQ(rect.top, expected.top);
  EXPECT_EQ(rect.right, expected.right);
  EXPECT_EQ(rect.bottom, expected.bottom);
  RECT client{}, track{};
  GetClientRect(window, &client);
  GetWindowRect(slider_->trackbar(), &track);
  // A client rectangle starts at 0, so its right edge is the width. The track rectangle is in
  // screen coordinates, so only its width can be compared.
  EXPECT_EQ(track.right - track.left, client.right);  // the trackbar fills the window
  EXPECT_EQ(GetWindowLongA(slider_->trackbar(), GWL_STYLE) & 0x50010000, 0x50010000);
  EXPECT_TRUE(GetWindowLongA(slider_->trackbar(), GWL_STYLE) & TBS_NOTICKS);
}

TEST_F(SliderControlTest, ScaleDividesTheTrackbarAndTheFirstScrollReportsAMultiple) {
  Attach(55, 0, 1000, 100, 10, 10);
  // With scale 10 the value 55 becomes position 5, the fraction being dropped, and the range, page
  // and line sizes are divided likewise. The slider itself still holds 55 until the trackbar
  // scrolls; then it takes 5 x 10 = 50.
  EXPECT_EQ(Track(TBM_GETPOS), 5);
  EXPECT_EQ(Track(TBM_GETRANGEMAX), 100);
  EXPECT_EQ(Track(TBM_GETPAGESIZE), 10);
  EXPECT_EQ(Track(TBM_GETLINESIZE), 1);
  EXPECT_EQ(slider_->GetSliderValue(), 55);
  // Grabbing the thumb without moving it away still reports position x scale.
  KelvDragTrackbar(slider_->trackbar(), 5);
  ASSERT_FALSE(Values().empty());
  EXPECT_EQ(Values().front(), 50);
  EXPECT_EQ(slider_->GetSliderValue(), 50);
}

TEST_F(SliderControlTest, KeysMoveByLineAndPageAndReportKeyRelease) {
  Attach(50, 0, 100, 10, 1, 1);
  ASSERT_TRUE(KelvPressKey(slider_->trackbar(), VK_RIGHT));
  ASSERT_TRUE(KelvPressKey(slider_->trackbar(), VK_NEXT));
  // The right arrow adds the line size, 50 + 1 = 51, and Page Down the page size, 51 + 10 = 61.
  // Each key press ends with its own release code.
  EXPECT_EQ(Values(), (std::vector<LPARAM>{51, 61}));
  EXPECT_EQ(Codes(), (std::vector<LPARAM>{-3, -3}));
  for (const auto& e : recorder_.events) EXPECT_EQ(e.id, kPlaceholder);
}

TEST_F(SliderControlTest, ReleasingTheThumbReportsOnceAfterTheValues) {
  Attach(0, 0, 100, 10, 1, 1);
  ASSERT_TRUE(KelvDragTrackbar(slider_->trackbar(), 40));
  ASSERT_FALSE(recorder_.events.empty());
  EXPECT_EQ(slider_->GetSliderValue(), 40);
  // Only the last value is checked, since the number of values reported along the way is not part
  // of the rule.
  EXPECT_EQ(Values().back(), 40);
  EXPECT_EQ(Codes(), (std::vector<LPARAM>{-1}));
  EXPECT_EQ(recorder_.events.back().message, static_cast<UINT>(WM_NOTIFY));
}

TEST_F(SliderControlTest, LosingTheCaptureDuringADragReportsCancel) {
  Attach(0, 0, 100, 10, 1, 1);
  RECT thumb{};
  SendMessageA(slider_->trackbar(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The press must land on the thumb to start a drag, so its centre is used. Both the rectangle
  // and the mouse message use the trackbar's client coordinates.
  LPARAM at = MAKELPARAM((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  // Sent directly because the drag helper also releases the button, which would report -1 instead
  // of leaving the drag open.
  SendMessageA(slider_->trackbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ReleaseCapture();  // another window takes the mouse
  EXPECT_EQ(Codes(), (std::vector<LPARAM>{-2}));
}

TEST_F(SliderControlTest, SetSliderValueNotifiesOnlyWhenAsked) {
  Attach(0, -100, 100, 10, 1, 1);
  // The third argument asks for the notification. Without it the trackbar still moves, here to a
  // negative position, but the page hears nothing.
  slider_->SetSliderValue(-30, TRUE, FALSE);
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_EQ(Track(TBM_GETPOS), -30);
  slider_->SetSliderValue(15, TRUE, TRUE);
  EXPECT_EQ(Values(), (std::vector<LPARAM>{15}));
}

TEST_F(SliderControlTest, ChangingTheScaleReappliesEverything) {
  Attach(2000, 100, 10000, 1000, 10, 1);
  EXPECT_EQ(Track(TBM_GETRANGEMAX), 10000);
  slider_->SetScale(100);
  // At scale 100 the limits 100 and 10000 become 1 and 100, the page size 1000 becomes 10 and the
  // value 2000 becomes 20.
  EXPECT_EQ(Track(TBM_GETRANGEMIN), 1);
  EXPECT_EQ(Track(TBM_GETRANGEMAX), 100);
  EXPECT_EQ(Track(TBM_GETPAGESIZE), 10);
  EXPECT_EQ(Track(TBM_GETPOS), 20);
  slider_->SetMaximum(5000);
  EXPECT_EQ(Track(TBM_GETRANGEMAX), 50);
  slider_->SetScale(0);  // refused as a divisor: taken as 1
  EXPECT_EQ(slider_->scale(), 1);
  // The full 5000 comes back, so the slider keeps its maximum unscaled and derives the trackbar's
  // range from it.
  EXPECT_EQ(Track(TBM_GETRANGEMAX), 5000);
}

TEST_F(SliderControlTest, FollowsItsWindowsEnabledState) {
  Attach(0, 0, 100, 10, 1, 1);
  EnableWindow(slider_->window(), FALSE);
  EXPECT_FALSE(IsWindowEnabled(slider_->trackbar()));
  // The key helper reports failure on a disabled trackbar instead of moving it.
  EXPECT_FALSE(KelvPressKey(slider_->trackbar(), VK_RIGHT));
  EnableWindow(slider_->window(), TRUE);
  EXPECT_TRUE(IsWindowEnabled(slider_->trackbar()));
}

TEST_F(SliderControlTest, ParentDestroyMessageDestroysTheSlider) {
  Attach(0, 0, 100, 10, 1, 1);
  // Kept beforehand, because the slider clears its own handles when the window goes.
  HWND window = slider_->window();
  SendMessageA(window, ParentDestroyMessage(), 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(slider_->window(), nullptr);
  EXPECT_EQ(slider_->trackbar(), nullptr);
  slider_->SetSliderValue(7, TRUE, TRUE);  // without a window: stored, nothing sent
  EXPECT_EQ(slider_->GetSliderValue(), 7);
  EXPECT_TRUE(recorder_.events.empty());
}

}  // namespace
}  // namespace kelv
