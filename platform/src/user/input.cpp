// Input helpers that act as a user would: they post the mouse and keyboard messages of
// an action and pump the queue the way a dialog's message loop does.
#include <cstring>
#include <string>

#include "user/clipboard.h"
#include "user/control_util.h"
#include "win32/kelv_input.h"

namespace kelv::user {

namespace {

// Climbs towards the root and keeps the last dialog met, so a dialog used as a page inside another
// yields the outer one. The walk ends at the first window without WS_CHILD, because GetParent of a
// popup answers its owner, which may be another dialog.
HWND OutermostDialog(HWND window) {
  HWND found = nullptr;
  for (HWND h = window; h; h = GetParent(h)) {
    if (IsDialogWindow(h)) found = h;
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return found;
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    // Taking this message has cleared the quit flag. After posting it again the loop must stop, or
    // it would find the same message at once and run without end.
    if (m.message == WM_QUIT) {
      // The application's own loop must still see it.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    HWND dialog = m.hwnd ? OutermostDialog(m.hwnd) : nullptr;
    if (!dialog || !IsDialogMessageA(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

// A disabled ancestor blocks its children, as with a dialog behind a modal one, so the whole chain
// is checked. The window must also belong to the calling thread, since Pump serves that thread's
// queue alone.
bool Usable(HWND window) {
  if (!IsWindow(window) || !IsWindowVisible(window)) return false;
  for (HWND h = window; h; h = GetParent(h)) {
    if (!IsWindowEnabled(h)) return false;
    if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
  }
  DWORD thread = GetWindowThreadProcessId(window, nullptr);
  return thread == CurrentThreadId();
}

bool ClassIs(HWND window, const char* name) {
  char buffer[64] = {};
  GetClassNameA(window, buffer, sizeof buffer);
  return FoldName(buffer) == FoldName(name);
}

WPARAM MouseKeys(bool button) {
  WPARAM keys = button ? MK_LBUTTON : 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) keys |= MK_CONTROL;
  return keys;
}

// Sends one mouse message where the system would: to the capture window if there is
// one, else to the window under the point.
void Mouse(HWND target, UINT message, int x, int y, bool buttonDown) {
  // The point is in target's client coordinates and is converted when another window holds the
  // capture. The capture is read for each message, as the previous one may have set or released
  // it.
  HWND to = GetCapture();
  POINT p{x, y};
  if (to && to != target) {
    MapWindowPoints(target, to, &p, 1);
  } else {
    to = target;
  }
  if (!IsWindow(to)) return;
  PostMessageA(to, message, MouseKeys(buttonDown), MAKELPARAM(p.x, p.y));
  Pump();
}

// Each message is pumped before the next is posted, so the release sees the capture and focus that
// the press has set. If the press destroys the target, no release follows.
void ClickPoint(HWND target, int x, int y) {
  Mouse(target, WM_MOUSEMOVE, x, y, false);
  Mouse(target, WM_LBUTTONDOWN, x, y, true);
  if (IsWindow(target)) Mouse(target, WM_LBUTTONUP, x, y, false);
}

// Bits 0 to 15 hold a repeat count of 1, bits 16 to 23 the virtual key code, and a release also
// sets bits 30 and 31. Tab (0x09) gives 0x00090001 going down and 0xC0090001 coming up.
LPARAM KeyData(UINT vk, bool up) {
  LPARAM data = 1 | (static_cast<LPARAM>(vk & 0xFF) << 16);
  if (up) data |= static_cast<LPARAM>(0xC0000000u);
  return data;
}

// A posted key reaches the key table when PeekMessageA removes it and calls TrackKeyState. Without
// a focus window nothing is posted, so the down bit is written directly.
void KeyDown(UINT vk) {
  HWND focus = GetFocus();
  if (focus) {
    PostMessageA(focus, WM_KEYDOWN, vk, KeyData(vk, false));
  } else {
    KeyStates()[vk & 0xFF] |= 0x80;
  }
  Pump();
}

void KeyUp(UINT vk) {
  HWND focus = GetFocus();
  if (focus) {
    PostMessageA(focus, WM_KEYUP, vk, KeyData(vk, true));
  } else {
    KeyStates()[vk & 0xFF] &= static_cast<uint8_t>(~0x80);
  }
  Pump();
}

// KeyUp asks for the focus again, so when Tab moves it on the way down, the release goes to the
// newly focused control.
void Press(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}

// The key that types c on the US layout, and whether it needs Shift; 0 when none.
UINT KeyFor(char c, bool* shift) {
  // c must not be zero, because keys without a character answer 0 and would match. Keypad keys are
  // skipped, so '5' comes from the digit row. For '!' the key 0x31 fails unshifted and then
  // matches with Shift.
  for (UINT vk = 0x08; vk < 0xE0; ++vk) {
    if (CharOfKey(vk, false) == c && !(vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)) {
      *shift = false;
      return vk;
    }
    if (CharOfKey(vk, true) == c && !(vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)) {
      *shift = true;
      return vk;
    }
  }
  return 0;
}

// A combo box without an Edit child gives null, which callers have to check; any other control
// counts as its own edit.
HWND EditOf(HWND control) {
  if (ClassIs(control, "ComboBox")) {
    for (HWND c = GetWindow(control, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (ClassIs(c, "Edit")) return c;
    }
    return nullptr;
  }
  return control;
}

bool HasFocusInside(HWND window) {
  HWND focus = GetFocus();
  return focus && (focus == window || IsChild(window, focus));
}

}  // namespace

}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI void KelvPumpMessages() {
  Pump();
}

extern "C" WINBASEAPI void KelvSetKeyState(UINT virtualKey, bool down) {
  uint8_t& k = KeyStates()[virtualKey & 0xFF];
  if (down) {
    // The toggle bit flips only on the way from up to down. Starting at 0x00, down gives 0x81, up
    // 0x01 and the next down 0x80. No message is posted.
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<uint8_t>(~0x80);
  }
}

extern "C" WINBASEAPI BOOL KelvClickAt(HWND window, int x, int y) {
  if (!Usable(window)) return FALSE;
  ClickPoint(window, x, y);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvClick(HWND control) {
  if (!Usable(control)) return FALSE;
  RECT r;
  GetClientRect(control, &r);
  ClickPoint(control, r.right / 2, r.bottom / 2);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvClickToolbarButton(HWND toolbar, int id) {
  if (!Usable(toolbar) || !ClassIs(toolbar, TOOLBARCLASSNAMEA)) return FALSE;
  // TB_GETSTATE takes the command id but TB_GETITEMRECT takes a position, so both are needed; a
  // negative index means the id is unknown.
  auto index =
      static_cast<int>(SendMessageA(toolbar, TB_COMMANDTOINDEX, static_cast<WPARAM>(id), 0));
  if (index < 0) return FALSE;
  LRESULT state = SendMessageA(toolbar, TB_GETSTATE, static_cast<WPARAM>(id), 0);
  if (state < 0 || !(state & TBSTATE_ENABLED) || (state & TBSTATE_HIDDEN)) return FALSE;
  RECT r;
  if (!SendMessageA(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                    reinterpret_cast<LPARAM>(&r)))
    return FALSE;
  ClickPoint(toolbar, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvTypeText(HWND control, const char* text, bool replace) {
  HWND edit = EditOf(control);
  if (!edit || !text || !Usable(edit)) return FALSE;
  if (GetFocus() != edit) {
    RECT r;
    GetClientRect(edit, &r);
    // A click past the end of the text puts the caret at the end.
    ClickPoint(edit, r.right > 2 ? r.right - 2 : 0, r.bottom / 2);
    if (GetFocus() != edit) return FALSE;
  }
  bool shiftHeld = GetKeyState(VK_SHIFT) & 0x8000;
  // A held Shift would make Home and End extend a selection and would change the characters typed.
  if (shiftHeld) KeyUp(VK_SHIFT);
  // In a multi-line control Ctrl+Home and Ctrl+End reach the ends of the whole text.
  const bool multiline = GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE;
  if (multiline) KeyDown(VK_CONTROL);
  // Home and then Shift+End select the old text, and the first character typed replaces it. Empty
  // text types nothing, hence the Delete. Control must be up before typing, or TranslateMessage
  // would turn letters into control characters.
  if (replace) {
    Press(VK_HOME);
    KeyDown(VK_SHIFT);
    Press(VK_END);
    KeyUp(VK_SHIFT);
    if (multiline) KeyUp(VK_CONTROL);
    if (!*text) Press(VK_DELETE);
  } else {
    Press(VK_END);
    if (multiline) KeyUp(VK_CONTROL);
  }
  for (const char* p = text; *p && IsWindow(edit); ++p) {
    bool shift = false;
    UINT vk = KeyFor(*p, &shift);
    // Line feeds and bytes above 0x7F end up here. The unsigned cast keeps such bytes from being
    // sign-extended in WPARAM.
    if (!vk) {
      // A character without a key arrives as the character alone.
      PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
      Pump();
      continue;
    }
    if (shift) KeyDown(VK_SHIFT);
    Press(vk);
    if (shift) KeyUp(VK_SHIFT);
  }
  return IsWindow(edit);
}

extern "C" WINBASEAPI BOOL KelvPasteText(HWND control, const char* text) {
  HWND edit = EditOf(control);
  if (!edit || !text || !Usable(edit)) return FALSE;
  if (GetFocus() != edit) {
    RECT r;
    GetClientRect(edit, &r);
    ClickPoint(edit, r.right > 2 ? r.right - 2 : 0, r.bottom / 2);
    if (GetFocus() != edit) return FALSE;
  }
  ClipboardText() = text;
  // Shift+Insert: the paste key every edit control knows.
  const bool shiftHeld = GetKeyState(VK_SHIFT) & 0x8000;
  if (!shiftHeld) KeyDown(VK_SHIFT);
  Press(VK_INSERT);
  if (!shiftHeld) KeyUp(VK_SHIFT);
  return IsWindow(edit);
}

extern "C" WINBASEAPI BOOL KelvLeaveField(HWND field) {
  HWND target = EditOf(field) ? field : field;
  if (!IsWindow(target) || !HasFocusInside(target)) return FALSE;
  if (GetKeyState(VK_SHIFT) & 0x8000) KeyUp(VK_SHIFT);
  Press(VK_TAB);
  // Where no dialog moves the focus on Tab, it is dropped instead, so the field still learns that
  // it has lost it.
  if (IsWindow(target) && HasFocusInside(target)) SetFocus(nullptr);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvPickComboItem(HWND combo, int index) {
  if (!Usable(combo)) return FALSE;
  if (ClassIs(combo, "ListBox")) {
    if (index < 0 || index >= SendMessageA(combo, LB_GETCOUNT, 0, 0)) return FALSE;
    RECT r;
    int top = static_cast<int>(SendMessageA(combo, LB_GETTOPINDEX, 0, 0));
    RECT client;
    GetClientRect(combo, &client);
    int height = static_cast<int>(SendMessageA(combo, LB_GETITEMHEIGHT, 0, 0));
    // A client height of 65 with rows of 13 gives 5 rows. With top 0, item 7 is then out of view
    // and becomes the top row, and its rectangle must be asked for after that.
    int rows = height > 0 ? client.bottom / height : 1;
    // The user scrolls the item into view first.
    if (index < top || index >= top + rows)
      SendMessageA(combo, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    SendMessageA(combo, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    ClickPoint(combo, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return TRUE;
  }
  if (!ClassIs(combo, "ComboBox")) return FALSE;
  if (index < 0 || index >= SendMessageA(combo, CB_GETCOUNT, 0, 0)) return FALSE;
  if (!ComboDropped(combo)) {
    RECT r;
    GetClientRect(combo, &r);
    ClickPoint(combo, r.right - 8, r.bottom / 2);
  }
  if (!ComboDropped(combo)) return FALSE;
  ComboPickItem(combo, index);
  Pump();
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvDragTrackbar(HWND trackbar, int position) {
  if (!Usable(trackbar) || !ClassIs(trackbar, TRACKBAR_CLASSA)) return FALSE;
  RECT thumb;
  SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
  POINT start;
  POINT to;
  auto pos = static_cast<int>(SendMessageA(trackbar, TBM_GETPOS, 0, 0));
  // A position's pixel need not be the middle of the thumb, so only the difference counts. With
  // the middle at 52 and positions at 50 and 90, the pointer ends at 92.
  TrackbarPointFor(trackbar, pos, &start);
  TrackbarPointFor(trackbar, position, &to);
  // The grip is taken at the thumb's middle; the pointer then travels the distance
  // between the two positions' pixels.
  POINT end{from.x + (to.x - start.x), from.y + (to.y - start.y)};
  Mouse(trackbar, WM_MOUSEMOVE, from.x, from.y, false);
  Mouse(trackbar, WM_LBUTTONDOWN, from.x, from.y, true);
  int steps = 4;
  // Multiplying before dividing makes the last step land exactly on the end: from 52 to 92 the
  // moves go to 62, 72, 82 and 92.
  for (int i = 1; i <= steps && IsWindow(trackbar); ++i) {
    int x = from.x + (end.x - from.x) * i / steps;
    int y = from.y + (end.y - from.y) * i / steps;
    Mouse(trackbar, WM_MOUSEMOVE, x, y, true);
  }
  if (!IsWindow(trackbar)) return FALSE;
  Mouse(trackbar, WM_LBUTTONUP, end.x, end.y, false);
  return IsWindow(trackbar) && SendMessageA(trackbar, TBM_GETPOS, 0, 0) == position;
}

extern "C" WINBASEAPI BOOL KelvPressKey(HWND control, UINT virtualKey) {
  if (!Usable(control)) return FALSE;
  HWND target = control;
  if (ClassIs(control, UPDOWN_CLASSA)) {
    auto buddy = reinterpret_cast<HWND>(SendMessageA(control, UDM_GETBUDDY, 0, 0));
    // With UDS_ARROWKEYS the arrow keys work from the buddy window, so the key is pressed there.
    if (buddy && Usable(buddy) && (GetWindowLongA(control, GWL_STYLE) & UDS_ARROWKEYS))
      target = buddy;
  } else if (HWND edit = EditOf(control); edit && edit != control) {
    target = edit;
  }
  if (!HasFocusInside(target)) SetFocus(target);
  if (GetFocus() != target && !HasFocusInside(target)) return FALSE;
  Press(virtualKey);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvClickUpDown(HWND updown, bool up) {
  if (!Usable(updown) || !ClassIs(updown, UPDOWN_CLASSA)) return FALSE;
  RECT r;
  GetClientRect(updown, &r);
  // The click goes to the middle of one half. On a vertical control of 16 by 20, up is (8, 5) and
  // down is (8, 15).
  bool horizontal = GetWindowLongA(updown, GWL_STYLE) & UDS_HORZ;
  int x = horizontal ? (up ? r.right * 3 / 4 : r.right / 4) : r.right / 2;
  int y = horizontal ? r.bottom / 2 : (up ? r.bottom / 4 : r.bottom * 3 / 4);
  ClickPoint(updown, x, y);
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvHoldUpDown(HWND updown, bool up, int repeats) {
  if (!Usable(updown) || !ClassIs(updown, UPDOWN_CLASSA) || repeats < 0) return FALSE;
  RECT r;
  GetClientRect(updown, &r);
  bool horizontal = GetWindowLongA(updown, GWL_STYLE) & UDS_HORZ;
  int x = horizontal ? (up ? r.right * 3 / 4 : r.right / 4) : r.right / 2;
  int y = horizontal ? r.bottom / 2 : (up ? r.bottom / 4 : r.bottom * 3 / 4);
  // The flag is set before the press and put back after the release. There is no return in
  // between, and an added one would have to restore it too.
  bool saved = SimulatedTimers();
  SimulatedTimers() = true;
  Mouse(updown, WM_MOUSEMOVE, x, y, false);
  Mouse(updown, WM_LBUTTONDOWN, x, y, true);
  for (int i = 0; i < repeats && IsWindow(updown); ++i) {
    // The control's auto-repeat timer, one tick at a time.
    PostMessageA(updown, WM_TIMER, 1, 0);
    Pump();
  }
  if (IsWindow(updown)) Mouse(updown, WM_LBUTTONUP, x, y, false);
  SimulatedTimers() = saved;
  return TRUE;
}
