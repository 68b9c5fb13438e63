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

// The increment of a single step: the first entry of the acceleration table.
UINT FirstIncrement(const UpDownState* s) {
  return s->accel.empty() ? 1 : s->accel[0].nInc;
}

// The increment after the arrow has been held for heldMs.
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
    if (s) Step(updown, s, wParam == VK_UP ? 1 : -1, FirstIncrement(s));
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

// The arrow under a client point: +1 up (or right), -1 down (or left).
int PartAt(HWND hwnd, POINT p) {
  RECT r = ClientRectOf(hwnd);
  if (Horizontal(hwnd)) return p.x >= r.right / 2 ? 1 : -1;
  return p.y < r.bottom / 2 ? 1 : -1;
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

// ---- message handlers ---------------------------------------------------------------

void OnCreate(HWND hwnd, UpDownState* s) {
  if (StyleOf(hwnd) & UDS_AUTOBUDDY) SetBuddy(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
}

LRESULT OnGetDlgCode(HWND hwnd) {
  return (StyleOf(hwnd) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
}

void OnKeyDown(HWND hwnd, UpDownState* s, UINT vk) {
  if ((StyleOf(hwnd) & UDS_ARROWKEYS) && (vk == VK_UP || vk == VK_DOWN))
    Step(hwnd, s, vk == VK_UP ? 1 : -1, FirstIncrement(s));
}

void OnEnable(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
}

// A press on an arrow steps at once and starts the auto-repeat timer; an edit buddy
// takes the focus first.
void OnLButtonDown(HWND hwnd, UpDownState* s, POINT p) {
  if (BuddyIsEdit(s->buddy) && GetFocus() != s->buddy) SetFocus(s->buddy);
  if (!IsWindow(hwnd)) return;
  s->pressed = PartAt(hwnd, p);
  s->heldMs = 0;
  SetCapture(hwnd);
  if (!SimulatedTimers()) SetTimer(hwnd, kRepeatTimer, kFirstDelay, nullptr);
  Step(hwnd, s, s->pressed, IncrementFor(s));
}

void OnTimer(HWND hwnd, UpDownState* s, UINT_PTR id) {
  if (id != kRepeatTimer || !s->pressed) return;
  s->heldMs += s->heldMs == 0 ? kFirstDelay : kRepeatDelay;
  if (!SimulatedTimers()) SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
  Step(hwnd, s, s->pressed, IncrementFor(s));
}

// The arrow comes up (buttonUp) or the capture went elsewhere: SB_ENDSCROLL.
void OnRelease(HWND hwnd, UpDownState* s, bool buttonUp) {
  if (!s->pressed) return;
  s->pressed = 0;
  KillTimer(hwnd, kRepeatTimer);
  if (buttonUp && GetCapture() == hwnd) ReleaseCapture();
  InvalidateRect(hwnd, nullptr, FALSE);
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, Horizontal(hwnd) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)),
                 reinterpret_cast<LPARAM>(hwnd));
}

void OnSetRange(UpDownState* s, int min, int max) {
  s->min = min;
  s->max = max;
}

// The 16-bit range packs the maximum low, the minimum high.
LRESULT OnGetRange(const UpDownState* s) {
  return MAKELONG(static_cast<WORD>(s->max), static_cast<WORD>(s->min));
}

void OnGetRange32(const UpDownState* s, int* min, int* max) {
  if (min) *min = s->min;
  if (max) *max = s->max;
}

// Clamps to the range, whichever way it runs, and answers the old position.
LRESULT OnSetPos(HWND hwnd, UpDownState* s, int pos) {
  int old = s->pos;
  s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
  SetBuddyInt(hwnd, s);
  return old;
}

// The position in the low word, a non-zero high word when the buddy's text is no number.
LRESULT OnGetPos(HWND hwnd, UpDownState* s) {
  bool ok = GetBuddyInt(hwnd, s);
  return MAKELONG(static_cast<WORD>(s->pos), ok ? 0 : 1);
}

LRESULT OnGetPos32(HWND hwnd, UpDownState* s, BOOL* error) {
  bool ok = GetBuddyInt(hwnd, s);
  if (error) *error = ok ? FALSE : TRUE;
  return s->pos;
}

LRESULT OnSetAccel(UpDownState* s, size_t count, const UDACCEL* accel) {
  if (!accel || count == 0) return FALSE;
  s->accel.assign(accel, accel + count);
  return TRUE;
}

// Copies up to capacity entries and answers how many the table has.
LRESULT OnGetAccel(const UpDownState* s, size_t capacity, UDACCEL* out) {
  size_t n = std::min(s->accel.size(), capacity);
  for (size_t i = 0; out && i < n; ++i) out[i] = s->accel[i];
  return static_cast<LRESULT>(s->accel.size());
}

// Only bases 10 and 16; answers the old base, 0 for any other.
LRESULT OnSetBase(HWND hwnd, UpDownState* s, WPARAM base) {
  if (base != 10 && base != 16) return 0;
  int old = s->base;
  s->base = static_cast<int>(base);
  SetBuddyInt(hwnd, s);
  return old;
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
      OnCreate(hwnd, s);
      return 0;
    case WM_GETDLGCODE:
      return OnGetDlgCode(hwnd);
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_TIMER:
      OnTimer(hwnd, s, static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      OnRelease(hwnd, s, msg == WM_LBUTTONUP);
      return 0;
    case UDM_SETRANGE:
      OnSetRange(s, static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam)));
      return 0;
    case UDM_GETRANGE:
      return OnGetRange(s);
    case UDM_SETRANGE32:
      OnSetRange(s, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case UDM_GETRANGE32:
      OnGetRange32(s, reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
      return 0;
    case UDM_SETPOS:
      return OnSetPos(hwnd, s, static_cast<SHORT>(LOWORD(lParam)));
    case UDM_SETPOS32:
      return OnSetPos(hwnd, s, static_cast<int>(lParam));
    case UDM_GETPOS:
      return OnGetPos(hwnd, s);
    case UDM_GETPOS32:
      return OnGetPos32(hwnd, s, reinterpret_cast<BOOL*>(lParam));
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(hwnd, s, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL:
      return OnSetAccel(s, static_cast<size_t>(wParam), reinterpret_cast<const UDACCEL*>(lParam));
    case UDM_GETACCEL:
      return OnGetAccel(s, static_cast<size_t>(wParam), reinterpret_cast<UDACCEL*>(lParam));
    case UDM_SETBASE:
      return OnSetBase(hwnd, s, wParam);
    case UDM_GETBASE:
      return s->base;
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
