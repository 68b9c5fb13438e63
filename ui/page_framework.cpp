// The framework's start and stop: its registered message and its five window classes.
#include "server/page_framework.h"

#include "ui/framework_window.h"
#include "win32/resources.h"

namespace kelv {
namespace {

struct FrameworkClass {
  const char* name;
  UINT style;
};

// Every class takes double clicks; the redraw styles say which size changes repaint.
constexpr FrameworkClass kClasses[] = {
    {kClassNoRedrawVH, CS_DBLCLKS},
    {kClassRedrawH, CS_DBLCLKS | CS_HREDRAW},
    {kClassRedrawV, CS_DBLCLKS | CS_VREDRAW},
    {kClassRedrawHV, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW},
    {kClassToolsStatic, CS_DBLCLKS},
};

}  // namespace

bool StartPageFramework(HINSTANCE instance) {
  UINT message = RegisterWindowMessageA(kParentDestroyName);
  if (message == 0) return false;
  SetParentDestroyMessage(message);
  for (const FrameworkClass& entry : kClasses) {
    WNDCLASSA wndClass{};
    wndClass.style = entry.style;
    wndClass.lpfnWndProc = FrameworkWindow::Procedure;
    wndClass.hInstance = instance;
    wndClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wndClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wndClass.lpszClassName = entry.name;
    if (RegisterClassA(&wndClass) == 0) return false;
  }
  return true;
}

void StopPageFramework(HINSTANCE instance) {
  for (const FrameworkClass& entry : kClasses) UnregisterClassA(entry.name, instance);
}

}  // namespace kelv
