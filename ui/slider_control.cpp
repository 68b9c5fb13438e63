// SliderControl: window, trackbar parameters and the notifications to the page.
#include "ui/slider_control.h"

#include "resources/resource_ids.h"
#include "server/module.h"
#include "win32/commctrl.h"

namespace kelv {

// Wraps a trackbar in a child dialog and keeps the value in the page's units, while the trackbar
// holds it divided by scale_. Parameters set before the trackbar exists are only stored;
// WM_INITDIALOG creates it and ApplyParameters then sends them all. After that, a scroll message
// leads through OnScroll to a value message for the page, and the trackbar's subclass reports the
// end of a drag or a key press through NotifyPage. The button and capture messages share
// tracking_, so one drag ends in one notification, released or cancelled.
SliderControl::SliderControl(int32_t value, int32_t minimum, int32_t maximum, int32_t pageSize,
                             int32_t lineSize, int32_t scale)
    : value_(value),
      minimum_(minimum),
      maximum_(maximum),
      pageSize_(pageSize),
      lineSize_(lineSize),
      // A scale below 1 would divide by zero or turn the trackbar around.
      scale_(scale < 1 ? 1 : scale) {}

SliderControl::~SliderControl() {
  // The subclass holds a raw pointer to this object, so it comes off first; otherwise messages
  // sent during destruction would still reach it.
  if (trackbar_ && IsWindow(trackbar_)) RemoveWindowSubclass(trackbar_, TrackbarSubclass, 1);
  if (HWND window = CutLooseWindow(window_)) {
    DestroyWindow(window);
  }
}

bool SliderControl::AttachSlider(HWND page, int placeholderId, DWORD style) {
  HWND placeholder = GetDlgItem(page, placeholderId);
  if (!placeholder) return false;
  RECT rect = ChildRect(placeholder);
  // Stored before the dialog is created, because WM_INITDIALOG arrives inside CreateDialogParamA
  // and CreateTrackbar reads style_ there.
  style_ = style;
  id_ = placeholderId;
  HWND window = CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_SLIDER), page,
                                   FrameworkDialog::Procedure, reinterpret_cast<LPARAM>(this));
  if (!window) return false;
  SetWindowLongPtrA(window, GWLP_ID, placeholderId);
  SetWindowPos(window, placeholder, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Destroyed only now, since SetWindowPos needs it as the window to insert after; when creation
  // fails it stays on the page.
  DestroyWindow(placeholder);
  return true;
}

// The exact value is kept and not clamped; only the thumb is rounded. With scale 10, 57 puts the
// thumb at 5, yet GetSliderValue still returns 57.
void SliderControl::SetSliderValue(int32_t value, BOOL redraw, BOOL notify) {
  value_ = value;
  if (trackbar_) SendMessageA(trackbar_, TBM_SETPOS, redraw, value_ / scale_);
  if (notify && window_) {
    SendMessageA(GetParent(window_), kSliderValueMessage, static_cast<WPARAM>(id_),
                 static_cast<LPARAM>(value_));
  }
}

// The division goes toward zero: a minimum of -15 with scale 10 becomes -1, so the lowest value a
// scroll can report is -10. value_ itself is not adjusted.
void SliderControl::SetMinimum(int32_t minimum) {
  minimum_ = minimum;
  if (trackbar_) SendMessageA(trackbar_, TBM_SETRANGEMIN, TRUE, minimum_ / scale_);
}

void SliderControl::SetMaximum(int32_t maximum) {
  maximum_ = maximum;
  if (trackbar_) SendMessageA(trackbar_, TBM_SETRANGEMAX, TRUE, maximum_ / scale_);
}

void SliderControl::SetPageSize(int32_t pageSize) {
  pageSize_ = pageSize;
  if (trackbar_) SendMessageA(trackbar_, TBM_SETPAGESIZE, 0, pageSize_ / scale_);
}

void SliderControl::SetLineSize(int32_t lineSize) {
  lineSize_ = lineSize;
  if (trackbar_) SendMessageA(trackbar_, TBM_SETLINESIZE, 0, lineSize_ / scale_);
}

void SliderControl::SetScale(int32_t scale) {
  scale_ = scale < 1 ? 1 : scale;
  ApplyParameters(TRUE);
}

// The range goes before the position, because a trackbar clamps its position to the current range.
// The range messages pass FALSE, leaving the redraw to the last one.
void SliderControl::ApplyParameters(BOOL redraw) {
  if (!trackbar_) return;
  SendMessageA(trackbar_, TBM_SETRANGEMIN, FALSE, minimum_ / scale_);
  SendMessageA(trackbar_, TBM_SETRANGEMAX, FALSE, maximum_ / scale_);
  SendMessageA(trackbar_, TBM_SETPAGESIZE, 0, pageSize_ / scale_);
  SendMessageA(trackbar_, TBM_SETLINESIZE, 0, lineSize_ / scale_);
  SendMessageA(trackbar_, TBM_SETPOS, redraw, value_ / scale_);
}

void SliderControl::CreateTrackbar() {
  RECT client{};
  GetClientRect(window_, &client);
  trackbar_ =
      CreateWindowExA(0, TRACKBAR_CLASSA, "", style_ | TBS_HORZ | TBS_NOTICKS, 0, 0, client.right,
                      client.bottom, window_, nullptr, ModuleInstance(), nullptr);
  if (!trackbar_) return;
  // The procedure and the id 1 together identify the subclass, so the removal calls must use the
  // same pair.
  SetWindowSubclass(trackbar_, TrackbarSubclass, 1, reinterpret_cast<DWORD_PTR>(this));
  ApplyParameters(FALSE);
}

void SliderControl::OnScroll() {
  if (!trackbar_) return;
  auto position = static_cast<int32_t>(SendMessageA(trackbar_, TBM_GETPOS, 0, 0));
  int32_t value = position * scale_;
  // The stored value need not be a multiple of the scale, so the first report after
  // such a value differs from it even when the thumb has not moved.
  if (value == value_) return;
  // Stored before sending, so a page that calls GetSliderValue while handling the message gets the
  // new value.
  value_ = value;
  SendMessageA(GetParent(window_), kSliderValueMessage, static_cast<WPARAM>(id_),
               static_cast<LPARAM>(value_));
}

void SliderControl::NotifyPage(UINT code) {
  if (!window_) return;
  // The header can live on the stack because SendMessageA returns only after the page has handled
  // it.
  NMHDR header{window_, static_cast<UINT_PTR>(id_), code};
  SendMessageA(GetParent(window_), WM_NOTIFY, static_cast<WPARAM>(id_),
               reinterpret_cast<LPARAM>(&header));
}

INT_PTR SliderControl::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CreateTrackbar();
      return FALSE;  // the page keeps the focus where it is
    case WM_SIZE:
      if (trackbar_) MoveWindow(trackbar_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return TRUE;
    case WM_ENABLE:
      if (trackbar_) EnableWindow(trackbar_, static_cast<BOOL>(wParam));
      return TRUE;
    case WM_HSCROLL:
      // TB_ENDTRACK only closes a series of scroll codes, so it does not trigger another reading.
      if (reinterpret_cast<HWND>(lParam) == trackbar_ && LOWORD(wParam) != TB_ENDTRACK) {
        OnScroll();
      }
      return TRUE;
    default:
      return DefaultHandling(window, message, wParam, lParam);
  }
}

void SliderControl::OnDestroy() {
  // The trackbar goes with the window; its own WM_NCDESTROY removes the subclass.
  trackbar_ = nullptr;
  tracking_ = false;
}

LRESULT SliderControl::TrackbarSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR self) {
  auto* slider = reinterpret_cast<SliderControl*>(self);
  switch (message) {
    case WM_LBUTTONDOWN:
      slider->tracking_ = true;
      return DefSubclassProc(window, message, wParam, lParam);
    case WM_LBUTTONUP: {
      // Cleared first: releasing the capture inside the trackbar's own handling must
      // not count as a cancelled drag.
      bool wasTracking = slider->tracking_;
      slider->tracking_ = false;
      LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      // Sent after the trackbar's own handling, so the page sees the final state.
      if (wasTracking) slider->NotifyPage(kSliderReleased);
      return result;
    }
    case WM_CAPTURECHANGED: {
      LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      if (slider->tracking_) {
        slider->tracking_ = false;
        slider->NotifyPage(kSliderCaptureCancelled);
      }
      return result;
    }
    // Any key counts, even one that did not move the thumb.
    case WM_KEYUP: {
      LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      slider->NotifyPage(kSliderKeyReleased);
      return result;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, TrackbarSubclass, 1);
      return DefSubclassProc(window, message, wParam, lParam);
    default:
      return DefSubclassProc(window, message, wParam, lParam);
  }
}

}  // namespace kelv
