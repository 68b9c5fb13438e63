// What the controls do alike: paint scaffolding, fonts and text.
#include "user/control_common.h"

#include <algorithm>

namespace kelv::user {

// Holds the painting and font helpers the controls share. ControlPaint and ClipScope tie
// BeginPaint with EndPaint, and a narrowed clip with its old value, to a C++ scope, so early
// returns undo them too; the functions below select, measure and store fonts and draw text.
ControlPaint::ControlPaint(HWND window)
    : window_(window), hdc_(BeginPaint(window, &ps_)), dc_(FindDC(hdc_)) {}

ControlPaint::~ControlPaint() {
  EndPaint(window_, &ps_);
}

ClipScope::ClipScope(DeviceContext* dc, const RECT& r) : dc_(dc), saved_(dc->clip) {
  // The clip is kept in surface coordinates, so r is moved by the origin first: with origin (40,
  // 30), a left edge of 5 becomes 45.
  RECT c = r;
  OffsetRect(&c, dc->origin.x, dc->origin.y);
  IntersectRect(&dc->clip, &dc->clip, &c);
}

ClipScope::~ClipScope() {
  dc_->clip = saved_;
}

void SelectControlFont(HDC hdc, HFONT font) {
  SelectObject(hdc, font ? font : GetStockObject(SYSTEM_FONT));
}

int ControlFontHeight(HWND window, HFONT font) {
  HDC hdc = GetDC(window);
  SelectControlFont(hdc, font);
  // Zeroed, so a query that fills nothing in still yields the height 1 below.
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  ReleaseDC(window, hdc);
  return std::max<int>(1, tm.tmHeight);
}

LRESULT SetControlFont(HWND window, HFONT* font, WPARAM wParam, LPARAM lParam) {
  *font = reinterpret_cast<HFONT>(wParam);
  if (lParam) InvalidateRect(window, nullptr, TRUE);
  return 0;
}

LRESULT SetControlImage(HWND window, HANDLE* image, LPARAM lParam) {
  HANDLE old = *image;
  *image = reinterpret_cast<HANDLE>(lParam);
  InvalidateRect(window, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(old);
}

void DrawControlText(HDC hdc, const char* text, int length, const RECT& r, UINT format,
                     bool disabled, COLORREF color) {
  const COLORREF saved = GetTextColor(hdc);
  RECT box = r;
  if (disabled) {
    SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = r;
    OffsetRect(&shifted, 1, 1);
    DrawTextA(hdc, text, length, &shifted, format);
    SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
  } else {
    SetTextColor(hdc, color);
  }
  // Drawn after the highlight copy, so the shadow text lies on top.
  DrawTextA(hdc, text, length, &box, format);
  SetTextColor(hdc, saved);
}

}  // namespace kelv::user
