// SliderControl: the framework's slider, a horizontal trackbar in a small child dialog
// that takes the place of a placeholder control on a page.
#pragma once

#include <cstdint>

#include "ui/framework_window.h"

namespace kelv {

// The message a slider sends its page whenever its value changes through the user or
// through SetSliderValue with notify: wParam = the slider's control id, lParam = value.
constexpr UINT kSliderValueMessage = 0x844;

// WM_NOTIFY codes a slider sends its page.
constexpr UINT kSliderReleased = static_cast<UINT>(-1);          // the user let go of the thumb
constexpr UINT kSliderCaptureCancelled = static_cast<UINT>(-2);  // the drag lost the capture
constexpr UINT kSliderKeyReleased = static_cast<UINT>(-3);       // a key went up on the trackbar

// The trackbar works in value / scale: its position, range, page size and line size are
// the parameters divided by the scale; the value it reports is position * scale.
class SliderControl : public FrameworkDialog {
 public:
  SliderControl(int32_t value, int32_t minimum, int32_t maximum, int32_t pageSize, int32_t lineSize,
                int32_t scale);
  ~SliderControl() override;

  // Creates the slider's window over the placeholder: same rectangle, just after it in
  // the z-order, with its control id; the placeholder is destroyed. style is the
  // trackbar's window style. False when the placeholder or the window is missing.
  bool AttachSlider(HWND page, int placeholderId, DWORD style);

  // Stores value and moves the thumb to value / scale; with notify, sends the value
  // message to the page.
  void SetSliderValue(int32_t value, BOOL redraw, BOOL notify);
  int32_t GetSliderValue() const { return value_; }

  void SetMinimum(int32_t minimum);
  void SetMaximum(int32_t maximum);
  void SetPageSize(int32_t pageSize);
  void SetLineSize(int32_t lineSize);
  // Re-applies every parameter and the value in the new scale.
  void SetScale(int32_t scale);

  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }
  int32_t scale() const { return scale_; }
  int id() const { return id_; }
  HWND trackbar() const { return trackbar_; }

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;

 private:
  static LRESULT CALLBACK TrackbarSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR id, DWORD_PTR self);
  void CreateTrackbar();
  void ApplyParameters(BOOL redraw);
  void OnScroll();
  void NotifyPage(UINT code);

  int32_t value_;
  int32_t minimum_;
  int32_t maximum_;
  int32_t pageSize_;
  int32_t lineSize_;
  int32_t scale_;
  DWORD style_ = 0;
  int id_ = 0;
  HWND trackbar_ = nullptr;
  bool tracking_ = false;
};

}  // namespace kelv
