// Shared control plumbing and the common-controls entry points.
#include <algorithm>

#include "user/control_util.h"

namespace kelv::user {

// Carries the controls' notifications to their parents, asks the parents for colours, and draws
// the arrows and button faces that several controls use. Notifications go out with SendMessageA,
// so the parent's handler has run by the time these functions return. The exported entry points at
// the end make sure the system's window classes exist.
void NotifyParentCommand(HWND window, UINT code) {
  HWND parent = GetParent(window);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), code),
               reinterpret_cast<LPARAM>(window));
}

// Fills in the three header fields and returns the parent's answer, or 0 without a parent. hdr may
// be the start of a larger structure whose other fields the caller has already set.
LRESULT NotifyParent(HWND window, NMHDR* hdr, UINT code) {
  HWND parent = GetParent(window);
  if (!parent) return 0;
  hdr->hwndFrom = window;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
  hdr->code = code;
  return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

HFONT ControlFont(HWND window) {
  // Asks the control by message, so it works whatever state type the control keeps.
  auto f = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

COLORREF ControlBackground(HWND control, HDC dc, UINT message) {
  HWND parent = GetParent(control);
  HBRUSH brush = nullptr;
  if (parent) {
    brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(control)));
  }
  // With no parent, or a parent that gives no brush, the default procedure chooses the brush and
  // the DC's colours.
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control, message, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(control)));
  // A starting value, so there is a colour to return even if the brush supplies none.
  COLORREF c = GetSysColor(COLOR_3DFACE);
  BrushColor(FindDC(dc), brush, &c);
  return c;
}

DWORD StyleOf(HWND window) {
  return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

RECT ClientRectOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return r;
}

void DrawArrow(DeviceContext* dc, const RECT& r, int direction, bool enabled) {
  int cx = (r.left + r.right) / 2;
  int cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, at least 2: a button 16 by 17 gives 4.
  int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  auto draw = [&](int ox, int oy, COLORREF c) {
    for (int i = 0; i < size; ++i) {
      switch (direction) {
        case 0:
          FillSolid(dc,
                    RECT{cx - i + ox, cy - size / 2 + i + oy, cx + i + 1 + ox,
                         cy - size / 2 + i + 1 + oy},
                    c);
          break;
        case 1:
          // Each step is a row one pixel high that shrinks on both sides: for size 4 the widths
          // are 7, 5, 3 and 1, downwards.
          FillSolid(dc,
                    RECT{cx - (size - 1 - i) + ox, cy - size / 2 + i + oy,
                         cx + (size - 1 - i) + 1 + ox, cy - size / 2 + i + 1 + oy},
                    c);
          break;
        case 2:
          // The sideways arrows are built the same way from columns one pixel wide.
          FillSolid(dc,
                    RECT{cx - size / 2 + i + ox, cy - i + oy, cx - size / 2 + i + 1 + ox,
                         cy + i + 1 + oy},
                    c);
          break;
        default:
          FillSolid(dc,
                    RECT{cx - size / 2 + i + ox, cy - (size - 1 - i) + oy,
                         cx - size / 2 + i + 1 + ox, cy + (size - 1 - i) + 1 + oy},
                    c);
          break;
      }
    }
  };
  if (enabled) {
    draw(0, 0, GetSysColor(COLOR_BTNTEXT));
  } else {
    // The highlight copy goes first, one pixel down and to the right, so that the shadow arrow
    // covers most of it and leaves an etched rim.
    draw(1, 1, GetSysColor(COLOR_3DHILIGHT));
    draw(0, 0, GetSysColor(COLOR_3DSHADOW));
  }
}

void DrawButtonFace(DeviceContext* dc, const RECT& r, bool pressed) {
  FillSolid(dc, r, GetSysColor(COLOR_3DFACE));
  RECT e = r;
  HDC h = nullptr;
  (void)h;
  if (pressed) {
    // Pressed: a dark-shadow outline with a shadow line inside it.
    FillSolid(dc, RECT{e.left, e.top, e.right, e.top + 1}, GetSysColor(COLOR_3DSHADOW));
    FillSolid(dc, RECT{e.left, e.top, e.left + 1, e.bottom}, GetSysColor(COLOR_3DSHADOW));
    // Drawn after the shadow lines, so the corners at bottom left and top right end up in
    // highlight.
    FillSolid(dc, RECT{e.left, e.bottom - 1, e.right, e.bottom}, GetSysColor(COLOR_3DHILIGHT));
    FillSolid(dc, RECT{e.right - 1, e.top, e.right, e.bottom}, GetSysColor(COLOR_3DHILIGHT));
    return;
  }
  FillSolid(dc, RECT{e.left, e.top, e.right, e.top + 1}, GetSysColor(COLOR_3DLIGHT));
  FillSolid(dc, RECT{e.left, e.top, e.left + 1, e.bottom}, GetSysColor(COLOR_3DLIGHT));
  FillSolid(dc, RECT{e.left, e.bottom - 1, e.right, e.bottom}, GetSysColor(COLOR_3DDKSHADOW));
  FillSolid(dc, RECT{e.right - 1, e.top, e.right, e.bottom}, GetSysColor(COLOR_3DDKSHADOW));
  // The raised face has two rings; this steps one pixel in for the second.
  InflateRect(&e, -1, -1);
  FillSolid(dc, RECT{e.left, e.top, e.right, e.top + 1}, GetSysColor(COLOR_3DHILIGHT));
  FillSolid(dc, RECT{e.left, e.top, e.left + 1, e.bottom}, GetSysColor(COLOR_3DHILIGHT));
  FillSolid(dc, RECT{e.left, e.bottom - 1, e.right, e.bottom}, GetSysColor(COLOR_3DSHADOW));
  FillSolid(dc, RECT{e.right - 1, e.top, e.right, e.bottom}, GetSysColor(COLOR_3DSHADOW));
}

}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // The size is the only field checked; whichever classes are asked for, the same call below
  // serves them.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  EnsureSystemClasses();
  return TRUE;
}

extern "C" WINBASEAPI void InitCommonControls() {
  EnsureSystemClasses();
}
