// Keyboard focus, activation and mouse capture of the calling thread, and the system
// metrics of the headless screen.
#include "user/window_impl.h"

using namespace kelv::user;

extern "C" WINBASEAPI HWND GetFocus() {
  // Focus, active window and capture are kept per thread in its queue and read under the queue's
  // lock. A thread therefore sees its own focus here, or null when it has none.
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> l(q.lock);
  return q.focus;
}

extern "C" WINBASEAPI HWND SetFocus(HWND window) {
  ThreadQueue& q = CurrentQueue();
  if (window) {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return nullptr;
    // Focus can go only to a window of the calling thread, since it is that thread's queue that is
    // changed below.
    if (w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // A disabled window, or one inside a disabled parent, cannot take the focus.
    for (Window* a = w.get(); a; a = a->parent ? PeekWindowLocked(a->parent) : nullptr) {
      // Minimized windows are refused along with disabled ones, at each level up to the top.
      if (a->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
    }
  }
  HWND previous;
  {
    std::lock_guard<std::mutex> l(q.lock);
    previous = q.focus;
    if (previous == window) return previous;
    // The new focus is stored before any message goes out, so a WM_KILLFOCUS handler calling
    // GetFocus already sees it. The lock ends with this block: std::mutex is not recursive, and
    // such a handler would otherwise block on it.
    q.focus = window;
    // Focus on a child activates its top-level window. Clearing the focus leaves the active window
    // as it was.
    if (window) q.active = GetAncestor(window, GA_ROOT);
  }
  if (previous && IsWindow(previous))
    SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window && IsWindow(window)) {
    {
      std::lock_guard<std::mutex> l(q.lock);
      // The old window may have moved the focus elsewhere while losing it.
      if (q.focus != window) return previous;
    }
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}

extern "C" WINBASEAPI HWND GetActiveWindow() {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> l(q.lock);
  return q.active;
}

extern "C" WINBASEAPI HWND SetActiveWindow(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> l(q.lock);
  HWND previous = q.active;
  // A child is replaced by its top-level window. Just the record changes: no activation message is
  // sent and the focus stays where it is.
  q.active = window ? GetAncestor(window, GA_ROOT) : nullptr;
  return previous;
}

extern "C" WINBASEAPI HWND GetForegroundWindow() {
  // The foreground window is taken to be the calling thread's active one.
  return GetActiveWindow();
}

extern "C" WINBASEAPI HWND GetCapture() {
  ThreadQueue& q = CurrentQueue();
  std::lock_guard<std::mutex> l(q.lock);
  return q.capture;
}

extern "C" WINBASEAPI HWND SetCapture(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  ThreadQueue& q = CurrentQueue();
  HWND previous;
  {
    std::lock_guard<std::mutex> l(q.lock);
    previous = q.capture;
    q.capture = window;
  }
  // Capturing again for the same window sends nothing. The edit control depends on this: it sets
  // mouseDown before SetCapture, and WM_CAPTURECHANGED would clear it.
  if (previous && previous != window && IsWindow(previous))
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

extern "C" WINBASEAPI BOOL ReleaseCapture() {
  ThreadQueue& q = CurrentQueue();
  HWND previous;
  {
    std::lock_guard<std::mutex> l(q.lock);
    previous = q.capture;
    // Cleared before the message goes out, so the old owner's handler finds no capture and may
    // take it anew.
    q.capture = nullptr;
  }
  if (previous && IsWindow(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// The headless screen is 1024 x 768 with the classic metrics of the 96-dpi system font.
extern "C" WINBASEAPI int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
      return 1024;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return 768;
    case SM_CYFULLSCREEN:
      // The screen height less a caption of 18, the value SM_CYCAPTION gives, which makes 750.
      return 768 - 18;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
      return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return 16;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return 16;
    case SM_CYCAPTION:
      return 18;
    case SM_CYSMCAPTION:
      return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CYMENU:
      return 19;
    case SM_CXMIN:
      return 112;
    case SM_CYMIN:
      return 27;
    case SM_CXSIZE:
    case SM_CYSIZE:
      return 18;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_MOUSEPRESENT:
    case SM_CMONITORS:
      return 1;
    case SM_SWAPBUTTON:
      return 0;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
      return 1;
    default:
      // An index not listed above gives 0, without setting an error.
      return 0;
  }
}
