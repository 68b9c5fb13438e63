// The button control: push and default push buttons, check boxes (two and three
// states, manual and automatic), radio buttons with their group, group boxes.
#include <cmath>
#include <vector>

#include "user/control_common.h"

namespace kelv::user {

namespace {

// Runs a button window from a small record of check, pushed and focus bits, which the painting
// code reads. Mouse and space bar follow one path: a press sends BM_SETSTATE to show the button
// down, and a completed release ends in Clicked, which updates automatic styles and then notifies
// the parent. Handlers often send messages to their own window, so ButtonProc is re-entered while
// they run, and the order in which they clear their flags matters. The parent's notification comes
// last in a click because it may destroy the button.
struct ButtonState {
  UINT state = 0;  // BST_CHECKED / BST_INDETERMINATE, BST_PUSHED, BST_FOCUS
  HFONT font = nullptr;
  bool tracking = false;   // the left button went down on the button
  bool spaceDown = false;  // the space bar is held on it
  HANDLE image = nullptr;
};

UINT TypeOf(HWND hwnd) {
  // The type is a number in the low style bits, not a set of flags, so it has to be masked and
  // compared whole.
  return StyleOf(hwnd) & BS_TYPEMASK;
}

// The types that hold a check. For all others BM_SETCHECK does nothing and BM_GETCHECK answers 0.
bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
bool IsRadio(UINT t) {
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

void SetPushed(HWND hwnd, ButtonState* s, bool pushed) {
  UINT old = s->state;
  if (pushed) {
    s->state |= BST_PUSHED;
  } else {
    s->state &= ~static_cast<UINT>(BST_PUSHED);
  }
  // Repaints only on a real change, so repeated requests for the same state cause no flicker.
  if (old != s->state) InvalidateRect(hwnd, nullptr, FALSE);
}

// An automatic radio button the user chose unchecks the others of its group.
void UncheckGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  HWND start = hwnd;
  HWND h = hwnd;
  for (;;) {
    // The walk wraps around within the group, so coming back to the start ends it.
    h = GetNextDlgGroupItem(parent, h, FALSE);
    if (!h || h == start) break;
    // Manual radio buttons are left alone; their owner decides their check.
    if ((StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && SendMessageA(h, BM_GETCHECK, 0, 0))
      SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Hidden or disabled members of the group are skipped by the walk above; uncheck them
  // too, as they belong to the group all the same.
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    siblings.push_back(c);
  size_t me = 0;
  while (me < siblings.size() && siblings[me] != hwnd) ++me;
  // The button is not a direct child of this parent, so it has no sibling group to search.
  if (me == siblings.size()) return;
  // The group runs from the nearest WS_GROUP at or before the button up to the next one. With A
  // (group), B, C, D (group) and C clicked, the scan starts at A, unchecks A and B, and stops at
  // D.
  size_t first = me;
  while (first > 0 && !(StyleOf(siblings[first]) & WS_GROUP)) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    if (i > first && (StyleOf(siblings[i]) & WS_GROUP)) break;
    if (siblings[i] != hwnd && (StyleOf(siblings[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
        SendMessageA(siblings[i], BM_GETCHECK, 0, 0))
      SendMessageA(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// What a completed click does: the automatic styles change their check, then the
// parent hears BN_CLICKED.
void Clicked(HWND hwnd, ButtonState* s) {
  UINT type = TypeOf(hwnd);
  // The low two bits hold the check: 0 unchecked, 1 checked, 2 indeterminate.
  UINT check = s->state & 3;
  switch (type) {
    case BS_AUTOCHECKBOX:
      // Sent as a message, not set directly, so a subclass procedure sees the change as well.
      SendMessageA(hwnd, BM_SETCHECK, check ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      UncheckGroup(hwnd);
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate and back to unchecked.
      SendMessageA(hwnd, BM_SETCHECK,
                   check == BST_UNCHECKED
                       ? BST_CHECKED
                       : (check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED),
                   0);
      break;
    default:
      break;
  }
  // The messages above may have destroyed the window. The parent may do so too while handling the
  // command, so the state must not be touched after this.
  if (IsWindow(hwnd)) NotifyParentCommand(hwnd, BN_CLICKED);
}

void PaintPush(HWND hwnd, HDC hdc, DeviceContext* dc, ButtonState* s, DWORD style) {
  RECT r = ClientRectOf(hwnd);
  ControlBackground(hwnd, hdc, WM_CTLCOLORBTN);
  // A push-like check box stays down while checked or indeterminate. Plain push buttons never get
  // check bits, so only the pushed flag counts for them.
  bool pushed = (s->state & BST_PUSHED) || (s->state & 3);
  bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  // The default button gives up one pixel on each side to a dark frame, so its face is smaller.
  if (isDefault) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  DrawButtonFace(dc, r, pushed);
  char text[512];
  int n = GetWindowTextA(hwnd, text, sizeof text);
  RECT tr = r;
  if (pushed) OffsetRect(&tr, 1, 1);
  SelectControlFont(hdc, s->font);
  SetBkMode(hdc, TRANSPARENT);
  // BS_CENTER is the left and right bits together, so the masked value must be compared whole;
  // with neither bit set the text is centred.
  UINT h = (style & BS_CENTER) == BS_LEFT    ? DT_LEFT
           : (style & BS_CENTER) == BS_RIGHT ? DT_RIGHT
                                             : DT_CENTER;
  UINT format = h | DT_VCENTER | DT_SINGLELINE;
  InflateRect(&tr, -3, -1);
  DrawControlText(hdc, text, n, tr, format, style & WS_DISABLED, GetSysColor(COLOR_BTNTEXT));
  if (s->state & BST_FOCUS) {
    RECT f = r;
    InflateRect(&f, -3, -3);
    DrawFocusRect(hdc, &f);
  }
}

void PaintCheckMark(DeviceContext* dc, int x, int y, COLORREF c) {
  // The classic 7 x 7 tick, three pixels thick.
  static const int kColumns[7] = {2, 3, 4, 3, 2, 1, 0};
  // Each column is a strip three pixels high. The offsets fall to 4 at the third column and rise
  // to 0 at the last, so the mark covers rows 0 to 6.
  for (int i = 0; i < 7; ++i)
    FillSolid(dc, RECT{x + i, y + kColumns[i], x + i + 1, y + kColumns[i] + 3}, c);
}

void PaintCheck(HWND hwnd, HDC hdc, DeviceContext* dc, ButtonState* s, DWORD style) {
  RECT r = ClientRectOf(hwnd);
  COLORREF back = ControlBackground(hwnd, hdc, WM_CTLCOLORSTATIC);
  // Read after the background request, since the parent may set the text colour in the DC while
  // answering it.
  COLORREF textColor = GetTextColor(hdc);
  FillSolid(dc, r, back);
  UINT type = style & BS_TYPEMASK;
  bool disabled = style & WS_DISABLED;
  bool leftText = style & BS_LEFTTEXT;
  const int box = 13;
  int bx = leftText ? r.right - box : r.left;
  // Centres the box vertically: a client height of 21 leaves 8 spare pixels, 4 of them above.
  int by = r.top + (r.bottom - r.top - box) / 2;
  UINT check = s->state & 3;
  bool pushed = s->state & BST_PUSHED;
  if (IsRadio(type)) {
    // A 12-pixel disc: shadow ring above, highlight ring below, white inside.
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        // The centre lies between pixels 5 and 6. Pixel (0, 5) is 5.52 away and falls in the outer
        // ring; pixel (5, 5) is 0.71 away and falls in the dot.
        double dx = x - 5.5;
        double dy = y - 5.5;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d > 6.0) continue;
        // Splits the rings along the diagonal, so the upper left is dark and the lower right
        // light, as if sunken.
        bool upper = dx + dy < 0;
        COLORREF c;
        if (d > 5.0) {
          c = GetSysColor(upper ? COLOR_3DSHADOW : COLOR_3DHILIGHT);
        } else if (d > 4.0) {
          c = GetSysColor(upper ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
        } else {
          c = GetSysColor(pushed || disabled ? COLOR_3DFACE : COLOR_WINDOW);
        }
        if (check == BST_CHECKED && d <= 2.0)
          c = GetSysColor(disabled ? COLOR_3DSHADOW : COLOR_WINDOWTEXT);
        PutPixel(dc, bx + x, by + y, c);
      }
    }
  } else {
    RECT b{bx, by, bx + box, by + box};
    // BF_ADJUST shrinks the rectangle by the two-pixel edge, from 13 to 9, so the 7-pixel mark
    // placed one pixel in is centred.
    DrawEdge(hdc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    bool grey = pushed || disabled || check == BST_INDETERMINATE;
    FillSolid(dc, b, GetSysColor(grey ? COLOR_3DFACE : COLOR_WINDOW));
    if (check == BST_CHECKED)
      PaintCheckMark(dc, b.left + 1, b.top + 1,
                     GetSysColor(disabled ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
    if (check == BST_INDETERMINATE)
      PaintCheckMark(dc, b.left + 1, b.top + 1, GetSysColor(COLOR_3DSHADOW));
  }
  char text[512];
  int n = GetWindowTextA(hwnd, text, sizeof text);
  RECT tr = leftText ? RECT{r.left, r.top, bx - 4, r.bottom}
                     : RECT{bx + box + 4, r.top, r.right, r.bottom};
  SelectControlFont(hdc, s->font);
  SetBkMode(hdc, TRANSPARENT);
  UINT format = DT_VCENTER | DT_SINGLELINE | (leftText ? DT_RIGHT : DT_LEFT);
  DrawControlText(hdc, text, n, tr, format, disabled, textColor);
  if ((s->state & BST_FOCUS) && n > 0) {
    RECT calc = tr;
    // Only measures: DT_CALCRECT draws nothing and sets the rectangle to the size of the text.
    DrawTextA(hdc, text, n, &calc, DT_CALCRECT | DT_SINGLELINE);
    int h = calc.bottom - calc.top;
    RECT f{calc.left - 1, tr.top + (tr.bottom - tr.top - h) / 2 - 1, calc.right + 1, 0};
    // The measured rectangle starts at the left, but this text is drawn at the right. Text 60 wide
    // in an area of 100 moves the focus rectangle by 40.
    if (leftText) OffsetRect(&f, (tr.right - tr.left) - (calc.right - calc.left), 0);
    f.bottom = f.top + h + 2;
    DrawFocusRect(hdc, &f);
  }
}

void PaintGroup(HWND hwnd, HDC hdc, DeviceContext* dc, ButtonState* s, DWORD style) {
  RECT r = ClientRectOf(hwnd);
  COLORREF back = ControlBackground(hwnd, hdc, WM_CTLCOLORSTATIC);
  COLORREF textColor = GetTextColor(hdc);
  SelectControlFont(hdc, s->font);
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  // The top line runs through the middle of the caption: a text height of 16 puts it 8 pixels
  // down.
  RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
  DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
  char text[512];
  int n = GetWindowTextA(hwnd, text, sizeof text);
  if (n > 0) {
    RECT tr{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
    RECT calc = tr;
    DrawTextA(hdc, text, n, &calc, DT_CALCRECT | DT_SINGLELINE);
    // Clears the line behind the caption with two pixels to spare on each side, so it must come
    // after the frame and before the text.
    FillSolid(dc, RECT{calc.left - 2, calc.top, calc.right + 2, calc.bottom}, back);
    SetBkMode(hdc, TRANSPARENT);
    DrawControlText(hdc, text, n, tr, DT_SINGLELINE, style & WS_DISABLED, textColor);
  }
}

// Picks the painter by type. Push-like check boxes and radio buttons are drawn as push buttons,
// and owner-drawn buttons get nothing here.
void Paint(HWND hwnd, ButtonState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  UINT type = style & BS_TYPEMASK;
  if (type == BS_GROUPBOX) {
    PaintGroup(hwnd, hdc, dc, s, style);
  } else if (IsCheckType(type) && !(style & BS_PUSHLIKE)) {
    PaintCheck(hwnd, hdc, dc, s, style);
  } else if (type != BS_OWNERDRAW) {
    PaintPush(hwnd, hdc, dc, s, style);
  }
}

// ---- message handlers ---------------------------------------------------------------

LRESULT OnGetDlgCode(HWND hwnd) {
  switch (TypeOf(hwnd)) {
    case BS_PUSHBUTTON:
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
      return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
      return DLGC_STATIC;
    default:
      return DLGC_BUTTON;
  }
}

LRESULT OnSetText(HWND hwnd, const char* text) {
  // DefWindowProcA stores the text; the painters read it back with GetWindowTextA, so it has to be
  // stored before the repaint.
  LRESULT r = DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
  InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

void OnEnable(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnSetFocus(HWND hwnd, ButtonState* s) {
  s->state |= BST_FOCUS;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParentCommand(hwnd, BN_SETFOCUS);
}

// Losing the focus lets go of a held space bar or mouse button without a click.
void OnKillFocus(HWND hwnd, ButtonState* s) {
  s->state &= ~static_cast<UINT>(BST_FOCUS);
  if (s->spaceDown) {
    s->spaceDown = false;
    SetPushed(hwnd, s, false);
  }
  // Releasing the capture sends WM_CAPTURECHANGED, and OnCaptureChanged then clears the tracking
  // and pushed flags.
  if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & BS_NOTIFY) NotifyParentCommand(hwnd, BN_KILLFOCUS);
}

// The button takes the focus and the mouse, and shows itself pushed.
void OnLButtonDown(HWND hwnd, ButtonState* s) {
  if (TypeOf(hwnd) == BS_GROUPBOX) return;
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // Moving the focus runs handlers of other windows, which may destroy this one; the state may be
  // used only if it still exists.
  if (!IsWindow(hwnd)) return;
  SetCapture(hwnd);
  s->tracking = true;
  SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
}

// A second click tells BN_DBLCLK where the style asks for it, else it is one more press.
void OnLButtonDblClk(HWND hwnd, ButtonState* s) {
  UINT type = TypeOf(hwnd);
  if ((StyleOf(hwnd) & BS_NOTIFY) || IsRadio(type) || type == BS_OWNERDRAW) {
    NotifyParentCommand(hwnd, BN_DBLCLK);
    return;
  }
  OnLButtonDown(hwnd, s);
}

// While the button is held, it shows pushed only with the mouse over it.
void OnMouseMove(HWND hwnd, ButtonState* s, POINT p) {
  if (!s->tracking || GetCapture() != hwnd) return;
  RECT r = ClientRectOf(hwnd);
  bool inside = PtInRect(&r, p);
  // Sends only when the mouse crosses the border, not on each move.
  if (inside != ((s->state & BST_PUSHED) != 0)) SendMessageA(hwnd, BM_SETSTATE, inside, 0);
}

// Released over the button while it showed pushed: a click.
void OnLButtonUp(HWND hwnd, ButtonState* s, POINT p) {
  if (!s->tracking) return;
  // Cleared before the capture is released, so the resulting WM_CAPTURECHANGED is ignored instead
  // of being taken for a cancelled press.
  s->tracking = false;
  // Remembered now because the next message clears the flag. It is false if the mouse was dragged
  // off, so such a release makes no click.
  bool pushed = (s->state & BST_PUSHED) != 0;
  if (pushed) SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
  RECT r = ClientRectOf(hwnd);
  ReleaseCapture();
  if (pushed && PtInRect(&r, p)) Clicked(hwnd, s);
}

// Another window took the mouse during a press: the button comes up without a click.
void OnCaptureChanged(HWND hwnd, ButtonState* s) {
  if (!s->tracking) return;
  s->tracking = false;
  SetPushed(hwnd, s, false);
}

void OnKeyDown(HWND hwnd, ButtonState* s, UINT vk) {
  // A held key repeats WM_KEYDOWN; the flag lets only the first one count as a press.
  if (vk == VK_SPACE && TypeOf(hwnd) != BS_GROUPBOX && !s->spaceDown) {
    s->spaceDown = true;
    SendMessageA(hwnd, BM_SETSTATE, TRUE, 0);
  }
}

// The space bar coming up after it went down on the button is a click.
void OnKeyUp(HWND hwnd, ButtonState* s, UINT vk) {
  if (vk == VK_SPACE && s->spaceDown) {
    // Cleared before any message goes out, so a focus loss during the click finds no held key to
    // cancel.
    s->spaceDown = false;
    SendMessageA(hwnd, BM_SETSTATE, FALSE, 0);
    Clicked(hwnd, s);
  }
}

LRESULT OnGetCheck(HWND hwnd, const ButtonState* s) {
  return IsCheckType(TypeOf(hwnd)) ? (s->state & 3) : 0;
}

// Only three-state boxes take BST_INDETERMINATE; the others take it as checked.
void OnSetCheck(HWND hwnd, ButtonState* s, UINT check) {
  UINT type = TypeOf(hwnd);
  if (!IsCheckType(type)) return;
  check &= 3;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (check == 3) check = BST_INDETERMINATE;
  if ((s->state & 3) != check) {
    // Replaces only the two check bits and keeps the pushed and focus flags.
    s->state = (s->state & ~3u) | check;
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Only the checked button of a radio group is a tab stop.
  if (IsRadio(type)) {
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    LONG want = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    // Written only on a difference, which avoids needless style-change messages.
    if (want != style) SetWindowLongA(hwnd, GWL_STYLE, want);
  }
}

// Replaces the button style bits (the low word) of the window style.
void OnSetStyle(HWND hwnd, WORD buttonStyle, bool redraw) {
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  // The high word, with flags such as WS_VISIBLE and WS_TABSTOP, is kept: 0x50010003 with a new
  // style of 1 becomes 0x50010001.
  LONG want = (style & ~0xFFFF) | static_cast<LONG>(buttonStyle);
  if (want != style) SetWindowLongA(hwnd, GWL_STYLE, want);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// BM_CLICK acts as a press and release of the mouse on an enabled button.
void OnClick(HWND hwnd) {
  if (!IsWindowEnabled(hwnd)) return;
  // Position 0 is the client's top left corner, which lies inside the button, so the release
  // passes the hit test. The simulated press also takes the focus and the capture.
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
}

}  // namespace

// Shared state handling sees each message first and may finish it. When the window has no state
// record, the message goes to the default procedure, so the handlers can rely on a valid one.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<ButtonState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ButtonState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE:
      return OnGetDlgCode(hwnd);
    case WM_SETFONT:
      return SetControlFont(hwnd, &s->font, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT:
      return OnSetText(hwnd, reinterpret_cast<const char*>(lParam));
    case WM_ENABLE:
      OnEnable(hwnd);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(hwnd, s);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(hwnd, s);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(hwnd, s);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(hwnd, s, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(hwnd, s);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    // Swallowed, because the space bar is already handled through key down and key up.
    case WM_CHAR:
      return 0;
    case BM_GETCHECK:
      return OnGetCheck(hwnd, s);
    case BM_SETCHECK:
      OnSetCheck(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      // Returns check, pushed and focus bits together: a checked button with the focus gives 1 | 8
      // = 9.
      return s->state;
    case BM_SETSTATE:
      SetPushed(hwnd, s, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      OnSetStyle(hwnd, static_cast<WORD>(wParam), lParam != 0);
      return 0;
    case BM_CLICK:
      OnClick(hwnd);
      return 0;
    case BM_SETIMAGE:
      return SetControlImage(hwnd, &s->image, lParam);
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(s->image);
    default:
      // Passes the painter along, so the shared procedure can call it for this control.
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
