// The up-down control ("msctls_updown32"): range, position, buddy window (aligned,
// integer text, arrow keys), acceleration; UDN_DELTAPOS then WM_VSCROLL / WM_HSCROLL.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "user/control_common.h"

namespace kelv::user {

namespace {

constexpr int kWidth = 16;       // of an up-down aligned to its buddy
constexpr int kBuddyBorder = 2;  // the part of the buddy's sunken edge it covers
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstDelay = 500;
constexpr UINT kRepeatDelay = 100;

LRESULT CALLBACK BuddySubclass(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR ref);

struct UpDownState {
  UpDownState() = default;
  UpDownState(const UpDownState&) = delete;
  UpDownState& operator=(const UpDownState&) = delete;
  // The buddy no longer answers to a destroyed up-down.
  ~UpDownState() {
    if (IsWindow(buddy)) RemoveWindowSubclass(buddy, BuddySubclass, 1);
  }

  int min = 100;  // the default range runs from 100 down to 0
  int max = 0;
  int pos = 0;
  int base = 10;
  HWND buddy = nullptr;
  std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
  int pressed = 0;  // +1 up arrow held, -1 down arrow held
  UINT heldMs = 0;  // auto-repeat time while held
};

bool Horizontal(HWND hwnd) {
  return (StyleOf(hwnd) & UDS_HORZ) != 0;
}

bool BuddyIsEdit(HWND buddy) {
  char name[16] = {};
  return buddy && GetClassNameA(buddy, name, sizeof name) && FoldName(name) == "edit";
}

std::string FormatNumber(HWND hwnd, UpDownState* s, int v) {
  char text[32];
  if (s->base == 16) {
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
    return text;
  }
  std::snprintf(text, sizeof text, "%d", v < 0 ? -v : v);
  bool group = !(StyleOf(hwnd) & UDS_NOTHOUSANDS);
  std::string out = v < 0 ? "-" : "";
  size_t n = std::strlen(text);
  for (size_t i = 0; i < n; ++i) {
    // A comma goes between every three digits, counted from the right.
    if (group && i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(text[i]);
  }
  return out;
}

void SetBuddyInt(HWND hwnd, UpDownState* s) {
  if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(s->buddy)) return;
  SetWindowTextA(s->buddy, FormatNumber(hwnd, s, s->pos).c_str());
}

// Reads the buddy's text into the position; false when it is not a number in range.
bool GetBuddyInt(HWND hwnd, UpDownState* s) {
  if (!(StyleOf(hwnd) & UDS_SETBUDDYINT) || !IsWindow(s->buddy)) return true;
  char text[64] = {};
  GetWindowTextA(s->buddy, text, sizeof text);
  std::string digits;
  for (const char* p = text; *p; ++p) {
    if (*p != ',') digits.push_back(*p);
  }
  if (digits.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(digits.c_str(), &end, s->base == 16 ? 16 : 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end) return false;
  int lo = std::min(s->min, s->max);
  int hi = std::max(s->min, s->max);
  if (v < lo || v > hi) return false;
  s->pos = static_cast<int>(v);
  return true;
}

// Moves the position by delta (wrapping with UDS_WRAP); false when it stays.
bool OffsetPosition(HWND hwnd, UpDownState* s, int delta) {
  int lo = std::min(s->min, s->max);
  int hi = std::max(s->min, s->max);
  long long next = static_cast<long long>(s->pos) + delta;
  if (next > hi) next = (StyleOf(hwnd) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (StyleOf(hwnd) & UDS_WRAP) ? hi : lo;
  if (next == s->pos) return false;
  s->pos = static_cast<int>(next);
  return true;
}

// One step of the arrow: the parent may refuse or change it in UDN_DELTAPOS; the scroll
// message follows in any case.
void Step(HWND hwnd, UpDownState* s, int direction, UINT increment) {
  GetBuddyInt(hwnd, s);
  // The up arrow moves towards the maximum, whichever way the range runs.
  int delta = static_cast<int>(increment) * direction * (s->max < s->min ? -1 : 1);
  NMUPDOWN nm{};
  nm.iPos = s->pos;
  nm.iDelta = delta;
  if (!NotifyParent(hwnd, &nm.hdr, UDN_DELTAPOS)) {
    if (OffsetPosition(hwnd, s, nm.iDelta)) SetBuddyInt(hwnd, s);
  }
  if (!IsWindow(hwnd)) return;
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->pos)),
                 reinterpret_cast<LPARAM>(hwnd));
  InvalidateRect(hwnd, nullptr, FALSE);
}

UINT IncrementFor(UpDownState* s) {
  UINT inc = s->accel.empty() ? 1 : s->accel[0].nInc;
  for (const UDACCEL& a : s->accel) {
    if (a.nSec * 1000u <= s->heldMs) inc = a.nInc;
  }
  return inc;
}

LRESULT CALLBACK BuddySubclass(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR ref) {
  HWND updown = reinterpret_cast<HWND>(ref);
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(updown) &&
      IsWindowEnabled(updown)) {
    auto* s = StateOf<UpDownState>(updown);
    if (s) Step(updown, s, wParam == VK_UP ? 1 : -1, s->accel.empty() ? 1 : s->accel[0].nInc);
    return 0;
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(buddy, BuddySubclass, 1);
  return DefSubclassProc(buddy, msg, wParam, lParam);
}

void Align(HWND hwnd, UpDownState* s) {
  DWORD style = StyleOf(hwnd);
  if (!(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) || !IsWindow(s->buddy)) return;
  RECT b;
  GetWindowRect(s->buddy, &b);
  MapWindowPoints(nullptr, GetParent(s->buddy), reinterpret_cast<POINT*>(&b), 2);
  int width = kWidth;
  int x;
  // The buddy gives up the width of the up-down, which covers its sunken edge.
  if (style & UDS_ALIGNLEFT) {
    x = b.left;
    b.left += kWidth;
  } else {
    b.right -= kWidth;
    x = b.right;
  }
  SetWindowPos(s->buddy, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (GetWindowLongA(s->buddy, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    if (style & UDS_ALIGNLEFT) {
      width += kBuddyBorder;
    } else {
      x -= kBuddyBorder;
    }
  }
  SetWindowPos(hwnd, nullptr, x, b.top, width, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SetBuddy(HWND hwnd, UpDownState* s, HWND buddy) {
  HWND old = s->buddy;
  if (IsWindow(old)) RemoveWindowSubclass(old, BuddySubclass, 1);
  s->buddy = IsWindow(buddy) ? buddy : nullptr;
  if (s->buddy && (StyleOf(hwnd) & UDS_ARROWKEYS))
    SetWindowSubclass(s->buddy, BuddySubclass, 1, reinterpret_cast<DWORD_PTR>(hwnd));
  Align(hwnd, s);
  return old;
}

int PartAt(HWND hwnd, LPARAM lParam) {
  RECT r = ClientRectOf(hwnd);
  if (Horizontal(hwnd)) return GET_X_LPARAM(lParam) >= r.right / 2 ? 1 : -1;
  return GET_Y_LPARAM(lParam) < r.bottom / 2 ? 1 : -1;
}

void Paint(HWND hwnd, UpDownState* s) {
  ControlPaint paint(hwnd);
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  RECT r = ClientRectOf(hwnd);
  bool enabled = !(StyleOf(hwnd) & WS_DISABLED);
  RECT up;
  RECT down;
  if (Horizontal(hwnd)) {
    down = RECT{r.left, r.top, r.right / 2, r.bottom};
    up = RECT{r.right / 2, r.top, r.right, r.bottom};
  } else {
    up = RECT{r.left, r.top, r.right, r.bottom / 2};
    down = RECT{r.left, r.bottom / 2, r.right, r.bottom};
  }
  DrawButtonFace(dc, up, s->pressed == 1);
  DrawButtonFace(dc, down, s->pressed == -1);
  RECT ua = up;
  RECT da = down;
  if (s->pressed == 1) OffsetRect(&ua, 1, 1);
  if (s->pressed == -1) OffsetRect(&da, 1, 1);
  DrawArrow(dc, ua, Horizontal(hwnd) ? 3 : 0, enabled);
  DrawArrow(dc, da, Horizontal(hwnd) ? 2 : 1, enabled);
}

}  // namespace

bool& SimulatedTimers() {
  thread_local bool simulated = false;
  return simulated;
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<UpDownState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<UpDownState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
      return 0;
    case WM_GETDLGCODE:
      return (StyleOf(hwnd) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
    case WM_KEYDOWN:
      if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (wParam == VK_UP || wParam == VK_DOWN))
        Step(hwnd, s, wParam == VK_UP ? 1 : -1, s->accel.empty() ? 1 : s->accel[0].nInc);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN: {
      if (BuddyIsEdit(s->buddy) && GetFocus() != s->buddy) SetFocus(s->buddy);
      if (!IsWindow(hwnd)) return 0;
      s->pressed = PartAt(hwnd, lParam);
      s->heldMs = 0;
      SetCapture(hwnd);
      if (!SimulatedTimers()) SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
      Step(hwnd, s, s->pressed, IncrementFor(s));
      return 0;
    }
    case WM_TIMER:
      if (wParam != kRepeatTimer || !s->pressed) return 0;
      s->heldMs += s->heldMs == 0 ? kFirstDelay : kRepeatDelay;
      if (!SimulatedTimers()) SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
      Step(hwnd, s, s->pressed, IncrementFor(s));
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      if (!s->pressed) return 0;
      s->pressed = 0;
      KillTimer(hwnd, kRepeatTimer);
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      InvalidateRect(hwnd, nullptr, FALSE);
      HWND parent = GetParent(hwnd);
      if (parent)
        SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case UDM_SETRANGE:
      s->max = static_cast<SHORT>(LOWORD(lParam));
      s->min = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(s->max), static_cast<WORD>(s->min));
    case UDM_SETRANGE32:
      s->min = static_cast<int>(static_cast<intptr_t>(wParam));
      s->max = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = s->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s->max;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = s->pos;
      int v = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
      s->pos = std::clamp(v, std::min(s->min, s->max), std::max(s->min, s->max));
      SetBuddyInt(hwnd, s);
      return old;
    }
    case UDM_GETPOS: {
      bool ok = GetBuddyInt(hwnd, s);
      return MAKELONG(static_cast<WORD>(s->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = GetBuddyInt(hwnd, s);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
      return s->pos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lParam);
      if (!a || wParam == 0) return FALSE;
      s->accel.assign(a, a + wParam);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lParam);
      size_t n = std::min(s->accel.size(), static_cast<size_t>(wParam));
      for (size_t i = 0; a && i < n; ++i) a[i] = s->accel[i];
      return static_cast<LRESULT>(s->accel.size());
    }
    case UDM_SETBASE: {
      if (wParam != 10 && wParam != 16) return 0;
      int old = s->base;
      s->base = static_cast<int>(wParam);
      SetBuddyInt(hwnd, s);
      return old;
    }
    case UDM_GETBASE:
      return s->base;
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
