// The window table shared by the files of the window system: window and class records,
// the one lock that guards them, and small helpers that read them under that lock.
// Window procedures are never called with the lock held.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/commctrl.h"
#include "win32/user.h"

namespace kelv::user {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<uint8_t> classExtra;
  int windowCount = 0;
  bool system = false;  // a class of the window system itself (button, edit, ...)
};

struct Subclass {
  SUBCLASSPROC proc;
  UINT_PTR id;
  DWORD_PTR refData;
};

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;  // milliseconds on the steady clock
};

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  RECT rect{};                 // window rectangle in the parent's client coordinates
  RECT client{};               // client rectangle in the same coordinates
  std::vector<uint8_t> extra;
  DWORD thread = 0;
  bool destroying = false;
  bool created = false;  // WM_CREATE has returned
  bool updatePending = false;
  bool erasePending = false;
  RECT update{};                     // client coordinates
  std::vector<Subclass> subclasses;  // most recent last
  std::vector<std::pair<std::string, HANDLE>> props;
  void* control = nullptr;  // private state of a control, owned by its window procedure
};

// A message sent from another thread, waiting for the owner thread to handle it.
struct ThreadQueue;
struct SentMessage {
  ThreadQueue* sender;
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
};

// The message queue and input state of one thread.
struct ThreadQueue {
  DWORD thread = 0;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<SentMessage*> sent;
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
};

struct State {
  std::recursive_mutex lock;
  std::unordered_map<uint32_t, std::unique_ptr<Window>> windows;
  uint32_t nextSerial = 1;
  std::vector<std::unique_ptr<WindowClass>> classes;
  std::unordered_map<std::string, ATOM> atoms;  // lower-case name -> atom
  std::vector<std::string> atomNames;           // atom - 0xC000 -> name as first given
  std::unordered_map<DWORD, ThreadQueue*> queues;
  std::vector<HWND> topLevel;  // z-order, topmost first
  bool systemClassesRegistered = false;
};

// The process-wide state; never destroyed, as modules call in after static destruction.
State& GlobalState();
using Lock = std::lock_guard<std::recursive_mutex>;

// The window behind handle, or null (and ERROR_INVALID_WINDOW_HANDLE). Lock held.
Window* FindWindowLocked(HWND handle);
// Same without touching the last error.
Window* PeekWindowLocked(HWND handle);

// The window behind a handle with the window table locked for as long as this lives, for
// code that reads or changes one window's record (code already under the lock walks
// parents with PeekWindowLocked). Empty for a bad handle; Report sets
// ERROR_INVALID_WINDOW_HANDLE then, Peek leaves the last error alone.
class LockedWindow {
 public:
  enum Mode { Peek, Report };
  explicit LockedWindow(HWND handle, Mode mode = Peek)
      : lock_(GlobalState().lock),
        window_(mode == Report ? FindWindowLocked(handle) : PeekWindowLocked(handle)) {}
  LockedWindow(const LockedWindow&) = delete;
  LockedWindow& operator=(const LockedWindow&) = delete;

  explicit operator bool() const { return window_ != nullptr; }
  Window* operator->() const { return window_; }
  Window* get() const { return window_; }

 private:
  Lock lock_;
  Window* window_;
};
DWORD CurrentThreadId();
ThreadQueue& CurrentQueue();
ThreadQueue* QueueOf(DWORD thread);

// The system classes (button, edit, ...) are registered on first use of any class.
void EnsureSystemClasses();
void RegisterSystemClass(const char* name, WNDPROC proc, UINT style, HBRUSH background,
                         int wndExtra);
// Lower-cases ASCII, for case-insensitive names.
std::string FoldName(const char* name);
// The atom of a name, adding it when add is set; 0 when not found. Lock held.
ATOM AtomOfLocked(const std::string& name, bool add);

// The point a mouse message carries in lParam (signed; client coordinates, or screen
// coordinates for the non-client messages).
inline POINT PointOf(LPARAM lParam) {
  return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// Frame widths around the client area for a style.
RECT FrameInsets(DWORD style, DWORD exStyle);
// The client area origin of window in screen coordinates (false for a bad handle).
bool ClientOriginOnScreen(HWND window, POINT* origin);
// True when window and all its ancestors have WS_VISIBLE. Lock held.
bool VisibleLocked(const Window* window);
// The window's private control state.
void* ControlData(HWND window);
void SetControlData(HWND window, void* data);
// Sends WM_COMMAND (id, code) to the window's parent.
void NotifyParentCommand(HWND window, UINT code);
// Sends WM_NOTIFY with hdr filled from the window to its parent and returns the result.
LRESULT NotifyParent(HWND window, NMHDR* hdr, UINT code);
// The font set with WM_SETFONT on a control, or the system font.
HFONT ControlFont(HWND window);
// Calls the window's subclass chain and procedure on the calling thread.
LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Removes posted messages and timers of a window that is going away.
void PurgeWindowMessages(HWND window, DWORD thread);
// Handles messages other threads sent to the calling thread.
void ProcessSentMessages(ThreadQueue& queue);
// The process-wide key state behind GetKeyState (bit 7 down, bit 0 toggled).
uint8_t* KeyStates();
// The character a key gives with the current shift state, 0 for none.
char CharOfKey(UINT vk, bool shift);
// Steady clock in milliseconds.
uint64_t NowMs();
// Internal focus change used by the dialog manager (selects edit text like a tab).
void DialogSetFocus(HWND dialog, HWND control);
// True when the window's class is the dialog class.
bool IsDialogWindow(HWND window);
// Window procedures of the system classes.
LRESULT CALLBACK DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RichEditProc(HWND, UINT, WPARAM, LPARAM);

}  // namespace kelv::user
