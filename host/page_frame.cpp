// The frame that holds a plug-in's pages.
#include "host/page_frame.h"

#include <mutex>

#include "win32/commctrl.h"
#include "win32/kelv_paint.h"
#include "win32/kernel.h"

namespace kelv::host {
namespace {

// Holds a plug-in's option page, and an exporter's format page beside it, in one frame window that
// can be painted into memory. The caller sets plugin, and exporter when there is one, before Open,
// which registers the window classes, makes the frame and its panels and then has the plug-in
// build its pages inside them. Paint works on the open frame; Close takes everything down again,
// pages first.
constexpr const char* kFrameClass = "Kelvane.PageFrame";
constexpr const char* kPanelClass = "Kelvane.PagePanel";
constexpr int kPanelGap = 4;

void RegisterFrameClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA frame{};
    frame.style = CS_GLOBALCLASS;
    frame.lpfnWndProc = DefWindowProcA;
    frame.hInstance = GetModuleHandleA(nullptr);
    // A class background may be a system colour index plus one instead of a real brush.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNSHADOW + 1));
    frame.lpszClassName = kFrameClass;
    RegisterClassA(&frame);
    WNDCLASSA panel = frame;
    panel.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    panel.lpszClassName = kPanelClass;
    RegisterClassA(&panel);
  });
}

}  // namespace

bool PageFrame::Open(int panelWidth, int panelHeight) {
  RegisterFrameClasses();
  // With panels of 300 pixels an exporter's frame is 604 wide, and the gap shows the frame's own
  // background.
  width = exporter ? panelWidth * 2 + kPanelGap : panelWidth;
  height = panelHeight;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  frame = CreateWindowExA(WS_EX_CONTROLPARENT, kFrameClass, "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                          height, nullptr, nullptr, instance, nullptr);
  if (!frame) return false;
  const DWORD panelStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  optionPanel = CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, "", panelStyle, 0, 0, panelWidth,
                                panelHeight, frame, nullptr, instance, nullptr);
  if (exporter) {
    formatPanel =
        CreateWindowExA(WS_EX_CONTROLPARENT, kPanelClass, "", panelStyle, panelWidth + kPanelGap, 0,
                        panelWidth, panelHeight, frame, nullptr, instance, nullptr);
  }
  // Windows already made stay in the fields on failure; Close, which the destructor also calls,
  // destroys them.
  if (!optionPanel || (exporter && !formatPanel)) return false;
  plugin->CreateOptionPage(&site, optionPanel);
  plugin->ResizeOptionPage(optionPanel);
  if (exporter) {
    exporter->CreateFormatPage(&formats, HandleToULong(formatPanel), 0);
    exporter->ResizeFormatPage(formatPanel);
  }
  return true;
}

void PageFrame::Close() {
  // The pages go while their panels still exist. The references are dropped only after the windows
  // are gone, since destroying those can still send messages to the plug-in's code.
  if (exporter) exporter->DestroyFormatPage();
  if (plugin) plugin->DestroyOptionPage();
  if (frame && IsWindow(frame)) DestroyWindow(frame);
  exporter.reset();
  plugin.reset();
  frame = optionPanel = formatPanel = nullptr;
}

bool PageFrame::Paint(std::vector<uint32_t>& pixels) const {
  // Sized and filled before the test, so that the caller gets width * height opaque grey pixels
  // even when there is no frame.
  pixels.assign(static_cast<size_t>(width) * height, 0xFFC0C0C0u);
  return frame && KelvPaintWindow(frame, pixels.data(), width, height, 0);
}

}  // namespace kelv::host
