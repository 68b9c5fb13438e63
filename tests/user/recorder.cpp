// The recording window class of the window-system tests.
#include "recorder.h"

#include <algorithm>
#include <cstdio>

namespace kelv::test {

namespace {

// Windows of one class log what they receive into a process-wide list, and query functions turn
// that list into names or notices a test can compare. RecordingProc stores a record before it
// calls DefWindowProcA, so a message sent from inside default handling lands after the one that
// caused it. Names, Notifications and Notices filter by window and leave the list as it is;
// callers empty it through Records(). Windows are matched by handle value, so records of a
// destroyed window can still be queried.
LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  Records().push_back(MakeRecord(h, m, w, l));
  return DefWindowProcA(h, m, w, l);
}

}  // namespace

Record MakeRecord(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Record r{window, message, wParam, lParam};
  // A null lParam is not dereferenced; notifyFrom and notifyCode then keep their default of 0.
  if (message == WM_NOTIFY && lParam) {
    r.notifyFrom = reinterpret_cast<NMHDR*>(lParam)->idFrom;
    r.notifyCode = reinterpret_cast<NMHDR*>(lParam)->code;
  }
  return r;
}

std::vector<Record>& Records() {
  // Allocated once and not deleted, so the list outlives static destruction. Callers hold the live
  // list: a message arriving while they iterate can reallocate it and invalidate their iterators.
  static auto& records = *new std::vector<Record>;
  return records;
}

const char* RecorderClass() {
  // The initialiser of a local static runs on the first call only, so later calls just return the
  // name.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    // A system colour index plus one may stand in for a brush handle; the offset keeps index 0
    // apart from "no brush".
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = "Kelv.Recorder";
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
  return "Kelv.Recorder";
}

HWND MakeRecorder(HWND parent, int id, DWORD style, int x, int y, int w, int h) {
  // For a child window the menu argument carries the control id, which GetDlgCtrlID gives back.
  return CreateWindowExA(0, RecorderClass(), "", style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

std::string MessageName(UINT m) {
  struct Named {
    UINT message;
    const char* name;
  };
// The # operator takes the argument unexpanded, so NAME(WM_SIZE) keeps the spelling "WM_SIZE" and
// not its number.
#define NAME(x) \
  Named {       \
    x, #x       \
  }
  static const Named kNames[] = {
      NAME(WM_NCCREATE),
      NAME(WM_NCCALCSIZE),
      NAME(WM_CREATE),
      NAME(WM_SIZE),
      NAME(WM_MOVE),
      NAME(WM_SHOWWINDOW),
      NAME(WM_WINDOWPOSCHANGING),
      NAME(WM_WINDOWPOSCHANGED),
      NAME(WM_DESTROY),
      NAME(WM_NCDESTROY),
      NAME(WM_PARENTNOTIFY),
      NAME(WM_SETFOCUS),
      NAME(WM_KILLFOCUS),
      NAME(WM_ENABLE),
      NAME(WM_CANCELMODE),
      NAME(WM_SETTEXT),
      NAME(WM_GETTEXT),
      NAME(WM_COMMAND),
      NAME(WM_NOTIFY),
      NAME(WM_HSCROLL),
      NAME(WM_VSCROLL),
      NAME(WM_SETFONT),
      NAME(WM_INITDIALOG),
      NAME(WM_PAINT),
      NAME(WM_ERASEBKGND),
      NAME(WM_STYLECHANGING),
      NAME(WM_STYLECHANGED),
      NAME(WM_CTLCOLORSTATIC),
      NAME(WM_CTLCOLORBTN),
      NAME(WM_CTLCOLOREDIT),
      NAME(WM_CTLCOLORDLG),
      NAME(WM_GETDLGCODE),
      NAME(WM_KEYDOWN),
      NAME(WM_KEYUP),
      NAME(WM_CHAR),
      NAME(WM_LBUTTONDOWN),
      NAME(WM_LBUTTONUP),
      NAME(WM_MOUSEMOVE),
      NAME(WM_CAPTURECHANGED),
      NAME(WM_GETFONT),
      NAME(WM_TIMER),
  };
#undef NAME
  for (const Named& n : kNames) {
    if (n.message == m) return n.name;
  }
  // A message outside the table is shown in hex, WM_USER + 5 as "0x0405". The longest result,
  // "0xFFFFFFFF", needs 11 bytes with its terminator.
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", m);
  return b;
}

std::vector<std::string> Names(HWND window, const std::vector<UINT>& ignore) {
  std::vector<std::string> out;
  for (const Record& r : Records()) {
    if (r.window != window) continue;
    if (std::find(ignore.begin(), ignore.end(), r.message) != ignore.end()) continue;
    out.push_back(MessageName(r.message));
  }
  return out;
}

std::vector<std::string> Notifications(HWND parent) {
  std::vector<std::string> out;
  char b[64];
  for (const Record& r : Records()) {
    if (r.window != parent) continue;
    // A zero lParam marks a menu or accelerator command, which no control sent.
    if (r.message == WM_COMMAND && r.lParam) {
      std::snprintf(b, sizeof b, "%d:cmd%d", LOWORD(r.wParam), HIWORD(r.wParam));
      out.push_back(b);
    } else if (r.message == WM_NOTIFY) {
      // Codes are stored unsigned but are often negative: 0xFFFFFFFE prints as -2.
      std::snprintf(b, sizeof b, "%d:nm%d", static_cast<int>(r.notifyFrom),
                    static_cast<int>(r.notifyCode));
      out.push_back(b);
    } else if (r.message == WM_HSCROLL || r.message == WM_VSCROLL) {
      std::snprintf(b, sizeof b, "%s:%d:%d", r.message == WM_HSCROLL ? "h" : "v", LOWORD(r.wParam),
                    HIWORD(r.wParam));
      out.push_back(b);
    }
  }
  return out;
}

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of notices
// fails.
void PrintTo(const Notice& n, std::ostream* os) {
  *os << "{" << MessageName(n.message) << ", id " << n.id << ", code " << static_cast<int>(n.code);
  if (n.value) *os << ", value " << n.value;
  *os << "}";
}

std::vector<Notice> Notices(HWND parent) {
  std::vector<Notice> out;
  for (const Record& r : Records()) {
    if (r.window != parent) continue;
    if (r.message == WM_COMMAND && r.lParam) {
      out.push_back({WM_COMMAND, LOWORD(r.wParam), HIWORD(r.wParam)});
    } else if (r.message == WM_NOTIFY) {
      out.push_back({WM_NOTIFY, static_cast<int>(r.notifyFrom), r.notifyCode});
    } else if (r.message == WM_HSCROLL || r.message == WM_VSCROLL) {
      // The cast to SHORT keeps the sign of the position: a high word of 0xFFFF becomes -1.
      out.push_back({r.message, GetDlgCtrlID(reinterpret_cast<HWND>(r.lParam)), LOWORD(r.wParam),
                     static_cast<SHORT>(HIWORD(r.wParam))});
    }
  }
  return out;
}

}  // namespace kelv::test
