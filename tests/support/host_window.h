// A visible top-level host window for tests that put pages or controls in one.
#pragma once

#include <cstdint>

#include "win32/kernel.h"
#include "win32/user.h"

namespace kelv::test {

// A visible top-level window of the given size, of a class registered once per process.
inline HWND MakeHostWindow(int width, int height) {
  static bool registered = [] {
    WNDCLASSA host{};
    host.style = CS_GLOBALCLASS;
    host.lpfnWndProc = DefWindowProcA;
    host.hInstance = GetModuleHandleA(nullptr);
    host.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    host.lpszClassName = "Test.PageHost";
    return RegisterClassA(&host) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExA(WS_EX_CONTROLPARENT, "Test.PageHost", "", WS_POPUP | WS_VISIBLE, 0, 0,
                         width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace kelv::test
