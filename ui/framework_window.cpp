// The framework's window and dialog procedures and its registered message.
#include "ui/framework_window.h"

#include <atomic>
#include <vector>

namespace kelv {
namespace {

// Connects Win32 windows and dialogs to C++ objects through GWLP_USERDATA: the static procedures
// store the object while the window is being set up, pass messages to its virtual handlers, and
// clear the link as the window is destroyed. Messages outside that span get default treatment. A
// registered message, whose id is cached here with 0 for not yet known, lets a parent ask its
// children to destroy themselves; SendParentDestroy sends it, and the default handlers answer it
// with DestroyWindow.
std::atomic<UINT> parentDestroyMessage{0};

}  // namespace

UINT ParentDestroyMessage() {
  UINT message = parentDestroyMessage.load();
  if (message == 0) {
    // Registering the same name again yields the same id, so threads that both find 0 store equal
    // values.
    message = RegisterWindowMessageA(kParentDestroyName);
    parentDestroyMessage.store(message);
  }
  return message;
}

void SetParentDestroyMessage(UINT message) {
  parentDestroyMessage.store(message);
}

void SendParentDestroy(HWND window) {
  // Collect first: children that destroy themselves change the sibling chain.
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  const UINT message = ParentDestroyMessage();
  for (HWND child : children) {
    // Handling the message in an earlier child may have destroyed this one too, so its handle is
    // checked again.
    if (IsWindow(child)) SendMessageA(child, message, 0, 0);
  }
}

RECT ChildRect(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  // The rectangle is converted from screen coordinates as two points, its top left and bottom
  // right corners.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HWND CutLooseWindow(HWND& window) {
  if (!window || !IsWindow(window)) return nullptr;
  HWND loose = window;
  // With the link cleared, later destroy messages find no object, so OnWindowGone, OnDestroy and
  // OnDetach are not called for this window.
  SetWindowLongPtrA(loose, GWLP_USERDATA, 0);
  window = nullptr;
  return loose;
}

// --- FrameworkWindow ------------------------------------------------------------------

LRESULT FrameworkWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* object = create ? static_cast<FrameworkWindow*>(create->lpCreateParams) : nullptr;
    if (object) {
      object->window_ = window;
      SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
  }
  auto* object = reinterpret_cast<FrameworkWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!object) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = object->WindowProc(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    object->window_ = nullptr;
    // This comes last because an override may give up the object; only the local result is used
    // afterwards.
    object->OnWindowGone();
  }
  return result;
}

LRESULT FrameworkWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == ParentDestroyMessage()) {
    // WM_NCDESTROY passes through Procedure before this returns, so OnWindowGone has already run
    // and no member is used after it.
    DestroyWindow(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// --- FrameworkDialog ------------------------------------------------------------------

INT_PTR FrameworkDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* object = reinterpret_cast<FrameworkDialog*>(lParam);
    if (!object) return FALSE;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    object->window_ = window;
    object->OnAttach();
    return object->HandleMessage(window, message, wParam, lParam);
  }
  auto* object = reinterpret_cast<FrameworkDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!object) return 0;
  if (message == WM_DESTROY) {
    // HandleMessage does not receive WM_DESTROY, so clean-up belongs in OnDestroy, where window_
    // is still set.
    object->OnDestroy();
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    object->window_ = nullptr;
    object->OnDetach();  // may be the last reference to the object
    return 0;
  }
  return object->HandleMessage(window, message, wParam, lParam);
}

INT_PTR FrameworkDialog::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefaultHandling(window, message, wParam, lParam);
}

INT_PTR FrameworkDialog::DefaultHandling(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == ParentDestroyMessage()) {
    DestroyWindow(window);
    return TRUE;
  }
  // Modeless pages have no modal loop to end and no help of their own: WM_CLOSE, the
  // OK, Cancel, Yes and No buttons and help requests are left unhandled.
  return FALSE;
}

}  // namespace kelv
