// Window objects of the page framework: the window procedure of its five window classes,
// the dialog procedure shared by its dialogs, and its registered message.
#pragma once

#include "win32/user.h"

namespace kelv {

// The framework's window classes, registered at its start (server/page_framework.h).
inline constexpr const char* kClassNoRedrawVH = "Talix.NoRedrawVH";
inline constexpr const char* kClassRedrawH = "Talix.RedrawH";
inline constexpr const char* kClassRedrawV = "Talix.RedrawV";
inline constexpr const char* kClassRedrawHV = "Talix.RedrawHV";
inline constexpr const char* kClassToolsStatic = "Talix.Tools.Static";
inline constexpr const char* kParentDestroyName = "Talix.Parent.Destroy";

// The id of "Talix.Parent.Destroy": a page sends it to each of its child windows before
// it destroys itself, and framework controls destroy themselves on it. Registered at
// the framework's start; looked up again if asked for earlier.
UINT ParentDestroyMessage();
void SetParentDestroyMessage(UINT message);

// Sends "Talix.Parent.Destroy" to every direct child of window.
void SendParentDestroy(HWND window);

// A window of one of the framework classes. The object is the window's create
// parameter; the window procedure keeps it in GWLP_USERDATA from WM_NCCREATE until
// WM_NCDESTROY and hands every message to WindowProc.
class FrameworkWindow {
 public:
  FrameworkWindow() = default;
  FrameworkWindow(const FrameworkWindow&) = delete;
  FrameworkWindow& operator=(const FrameworkWindow&) = delete;
  virtual ~FrameworkWindow() = default;

  HWND window() const { return window_; }

  // The procedure registered for the framework classes.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Every message of the window; the default is DefWindowProcA, except that
  // "Talix.Parent.Destroy" destroys the window.
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // After WM_NCDESTROY, when the window is gone.
  virtual void OnWindowGone() {}

  HWND window_ = nullptr;
};

// A dialog of the framework (option pages, the slider's window). The shared dialog
// procedure stores the object in the window's user data at WM_INITDIALOG, passes every
// message to HandleMessage, and at WM_DESTROY calls OnDestroy and forgets the window.
class FrameworkDialog {
 public:
  FrameworkDialog() = default;
  FrameworkDialog(const FrameworkDialog&) = delete;
  FrameworkDialog& operator=(const FrameworkDialog&) = delete;
  virtual ~FrameworkDialog() = default;

  HWND window() const { return window_; }

  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // The dialog's messages from WM_INITDIALOG on; the result is the dialog procedure's.
  virtual INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Called while the window is being destroyed.
  virtual void OnDestroy() {}
  // The window takes hold of the object at WM_INITDIALOG and lets go after WM_DESTROY
  // (pages count these as a reference).
  virtual void OnAttach() {}
  virtual void OnDetach() {}
  // The framework's default dialog handling: "Talix.Parent.Destroy" closes the window;
  // everything else is not handled (0).
  INT_PTR DefaultHandling(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
};

// The rectangle of a child window in its parent's client coordinates.
RECT ChildRect(HWND child);

// Cuts an object's window loose before the object goes: the window no longer reaches
// the object through GWLP_USERDATA and window is cleared. Returns the window for the
// caller to destroy; null when there is none.
HWND CutLooseWindow(HWND& window);

}  // namespace kelv
