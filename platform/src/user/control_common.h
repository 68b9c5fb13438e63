// What the controls do alike: the lifetime of their state, the messages every control
// answers the same way, the scaffolding of WM_PAINT, and their fonts and text.
#pragma once

#include <type_traits>

#include "user/control_util.h"

namespace kelv::user {

// The lifetime of a control's state T in its control slot: made at WM_NCCREATE, from the
// CREATESTRUCTA when T has a constructor that takes it, and deleted at WM_NCDESTROY.
// A T that keeps the window text itself (static constexpr bool kOwnText = true) answers
// WM_NCCREATE without DefWindowProcA, which would store the text in the window as well.
// True when msg was one of the two, with the answer in *result.
template <class T>
bool ControlStateMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (msg) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if constexpr (std::is_constructible_v<T, const CREATESTRUCTA*>) {
        SetControlData(window, new T(create));
      } else {
        SetControlData(window, new T);
      }
      if constexpr (requires { T::kOwnText; }) {
        *result = TRUE;
      } else {
        *result = DefWindowProcA(window, msg, wParam, lParam);
      }
      return true;
    }
    case WM_NCDESTROY:
      delete StateOf<T>(window);
      SetControlData(window, nullptr);
      *result = 0;
      return true;
    default:
      return false;
  }
}

// What a control's procedure leaves to this: WM_PAINT calls paint, which covers the
// whole client area, so WM_ERASEBKGND has nothing to do; the rest goes to DefWindowProcA.
template <class T>
LRESULT ControlDefaultProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, T* state,
                           void (*paint)(HWND, T*)) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(window, state);
      return 0;
    default:
      return DefWindowProcA(window, msg, wParam, lParam);
  }
}

// One WM_PAINT: BeginPaint when made, EndPaint when it goes. dc() is null when the
// window has nothing to draw on.
class ControlPaint {
 public:
  explicit ControlPaint(HWND window);
  ~ControlPaint();
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;

  HDC hdc() const { return hdc_; }
  DeviceContext* dc() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT ps_;
  HDC hdc_;
  DeviceContext* dc_;
};

// Narrows a DC's clip to r (logical coordinates) while it lives.
class ClipScope {
 public:
  ClipScope(DeviceContext* dc, const RECT& r);
  ~ClipScope();
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  DeviceContext* dc_;
  RECT saved_;
};

// Selects the font a control draws with into hdc: the one WM_SETFONT gave it, else the
// system font.
void SelectControlFont(HDC hdc, HFONT font);

// The height of a line of text in a control's font (at least 1).
int ControlFontHeight(HWND window, HFONT font);

// WM_SETFONT of a control that keeps its font in *font: stores it and redraws when
// lParam asks. Returns the message's answer.
LRESULT SetControlFont(HWND window, HFONT* font, WPARAM wParam, LPARAM lParam);

// BM_SETIMAGE, STM_SETIMAGE of a control that keeps its picture in *image: stores the
// new one (lParam), redraws and returns the old one.
LRESULT SetControlImage(HWND window, HANDLE* image, LPARAM lParam);

// DrawTextA of text in r with format, in color; disabled text is etched instead: a
// highlight copy one pixel down and to the right, the text over it in shadow colour.
// The DC's text colour is left as it was.
void DrawControlText(HDC hdc, const char* text, int length, const RECT& r, UINT format,
                     bool disabled, COLORREF color);

}  // namespace kelv::user
