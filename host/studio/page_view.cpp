// The studio's headless pages.
#include "host/studio/page_view.h"

#include <strings.h>

#include "host/studio/png_bytes.h"
#include "server/interface_ids.h"
#include "win32/commctrl.h"
#include "win32/kelv_input.h"
#include "win32/kelv_paint.h"
#include "win32/kernel.h"

namespace kelv::host::studio {
namespace {

// A page's template is 106 x 151 dialog units: 159 x 245 pixels at 6 x 13 base units.
// The studio gives pages a little more room, as a host's tool window would.
constexpr int kPanelWidth = 180;
constexpr int kPanelHeight = 260;

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

bool IsClass(HWND window, const char* name) {
  return strcasecmp(ClassOf(window).c_str(), name) == 0;
}

std::string TextOf(HWND window) {
  const int length = GetWindowTextLengthA(window);
  // One byte more than the text, for the terminator that GetWindowTextA writes; the resize below
  // drops it again.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length > 0 ? length : 0));
  return text;
}

struct Collect {
  HWND frame;
  RECT origin;
  std::vector<PageControl>* out;
};

// Callback of EnumChildWindows, which itself goes down to children of children, so there is no
// recursion here. Windows that are skipped also answer TRUE, because FALSE would end the whole
// enumeration.
BOOL CALLBACK CollectControl(HWND window, LPARAM param) {
  auto* collect = reinterpret_cast<Collect*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  HWND parent = GetParent(window);
  if (parent && IsClass(parent, "ComboBox")) return TRUE;  // a combo's own edit
  PageControl control;
  control.id = GetDlgCtrlID(window);
  control.className = ClassOf(window);
  control.text = TextOf(window);
  RECT r{};
  GetWindowRect(window, &r);
  // Both rectangles are in screen coordinates, so the difference is in frame coordinates: a left
  // edge at 110 with the frame at 100 gives 10.
  control.rect = RECT{r.left - collect->origin.left, r.top - collect->origin.top,
                      r.right - collect->origin.left, r.bottom - collect->origin.top};
  control.enabled = IsWindowEnabled(window) != FALSE;
  control.focused = GetFocus() == window;
  control.swatch = control.className == "Kelvane.ColorSwatch";
  const bool combo = IsClass(window, "ComboBox");
  const bool list = IsClass(window, "ListBox");
  if (combo || list) {
    const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
    const UINT textOf = combo ? CB_GETLBTEXT : LB_GETTEXT;
    const UINT lengthOf = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
    const auto items = static_cast<int>(SendMessageA(window, count, 0, 0));
    // Only the first 512 items are copied, while selected below is the control's own index, or -1
    // when nothing is selected.
    for (int i = 0; i < items && i < 512; ++i) {
      const auto length = SendMessageA(window, lengthOf, static_cast<WPARAM>(i), 0);
      std::string item(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      SendMessageA(window, textOf, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<size_t>(length > 0 ? length : 0));
      control.items.push_back(item);
    }
    control.selected =
        static_cast<int>(SendMessageA(window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
  }
  collect->out->push_back(std::move(control));
  return TRUE;
}

}  // namespace

// Closes the page that was open before putting the new plug-in in place. The export interface is
// asked of the same object, and only when exporter is set.
Status PageView::Open(IPluginOptions* plugin, bool exporter) {
  Close();
  plugin->AddRef();
  page_.plugin = ComPtr<IPluginOptions>(plugin);
  if (exporter) page_.plugin.As(IID_IBitmapExportFilter, page_.exporter);
  if (!page_.Open(kPanelWidth, kPanelHeight)) {
    Close();
    return Status::Error("cannot create the page's window");
  }
  // Handles what building the page has queued, so that a picture or input that follows meets a
  // settled page.
  KelvPumpMessages();
  return Status{};
}

void PageView::Close() {
  page_.Close();
  KelvPumpMessages();
}

std::string PageView::Png() const {
  std::vector<uint32_t> pixels;
  if (!page_.Paint(pixels)) return {};
  return PngOfArgb(pixels.data(), page_.width, page_.height);
}

std::vector<PageControl> PageView::Controls() const {
  std::vector<PageControl> controls;
  if (!page_.frame) return controls;
  Collect collect{page_.frame, {}, &controls};
  GetWindowRect(page_.frame, &collect.origin);
  // Either panel may be absent. The direct children of a panel are its pages; only the windows
  // inside them are listed, not the panels or pages themselves.
  for (HWND panel : {page_.optionPanel, page_.formatPanel}) {
    if (!panel) continue;
    for (HWND page = GetWindow(panel, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT)) {
      EnumChildWindows(page, CollectControl, reinterpret_cast<LPARAM>(&collect));
    }
  }
  return controls;
}

// The deepest visible window under a point of the frame, and the point in its client
// coordinates.
HWND PageView::WindowAt(POINT framePoint, POINT& local) const {
  HWND window = page_.frame;
  POINT p = framePoint;
  // Goes one level deeper each turn. ChildWindowFromPoint answers the window itself where no child
  // lies under the point and null outside it; both end the search, as does a hidden child.
  for (;;) {
    HWND child = ChildWindowFromPoint(window, p);
    if (!child || child == window || !IsWindowVisible(child)) break;
    POINT inChild = p;
    // The next lookup needs the point in the child's own client coordinates.
    MapWindowPoints(window, child, &inChild, 1);
    window = child;
    p = inChild;
  }
  local = p;
  return window;
}

// Sends one mouse message to the window under the point or the one holding the capture, and pumps
// so that it has been handled on return.
void PageView::Mouse(UINT message, POINT framePoint, WPARAM keys) {
  POINT local{};
  HWND target = WindowAt(framePoint, local);
  // A window that holds the capture (a dragged thumb) hears every move until the button
  // is let go, wherever the pointer is.
  if (HWND capture = GetCapture()) {
    local = framePoint;
    MapWindowPoints(page_.frame, capture, &local, 1);
    target = capture;
  }
  if (!target || !IsWindow(target)) return;
  // A posted message reaches a disabled window too, so presses and releases are held back here;
  // moves still go through.
  if (!IsWindowEnabled(target) && message != WM_MOUSEMOVE) return;
  PostMessageA(target, message, keys, MAKELPARAM(local.x, local.y));
  KelvPumpMessages();
}

// Turns one input into the window messages a user's action would cause. Posted messages are pumped
// within their branch, so their effects can be seen on return. Mouse and wheel input answers true
// even when no window took it; keys and characters need a focused window.
bool PageView::Deliver(const PageInput& input, std::string& error) {
  if (!page_.frame) {
    error = "no page is open";
    return false;
  }
  // Shift and Control go both into the keyboard state and into the message's flags, since a
  // control can ask for either.
  KelvSetKeyState(VK_SHIFT, input.shift);
  KelvSetKeyState(VK_CONTROL, input.ctrl);
  WPARAM keys = (input.shift ? MK_SHIFT : 0) | (input.ctrl ? MK_CONTROL : 0);
  const POINT at{input.x, input.y};
  bool ok = true;
  if (input.kind == "down") {
    // A real pointer has to arrive before it can press, so a move to the same point comes first.
    Mouse(WM_MOUSEMOVE, at, keys);
    Mouse(WM_LBUTTONDOWN, at, keys | MK_LBUTTON);
  } else if (input.kind == "move") {
    // The input does not say whether the button is down; a held capture is taken to mean a drag.
    Mouse(WM_MOUSEMOVE, at, keys | (GetCapture() ? MK_LBUTTON : 0));
  } else if (input.kind == "up") {
    Mouse(WM_LBUTTONUP, at, keys);
  } else if (input.kind == "dblclick") {
    // This is the second press and its release. In the Windows order the first click comes before
    // it as a down and an up of its own.
    Mouse(WM_LBUTTONDBLCLK, at, keys | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at, keys);
  } else if (input.kind == "wheel") {
    POINT local{};
    // The wheel goes to the focused window, and to the one under the pointer only when nothing has
    // the focus. Unlike the button messages, it carries screen coordinates.
    HWND target = GetFocus();
    if (!target) target = WindowAt(at, local);
    POINT screen = at;
    MapWindowPoints(page_.frame, nullptr, &screen, 1);
    // The cast to WORD keeps the sign in 16 bits: a delta of -120 travels as 0xFF88.
    PostMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(input.delta)),
                 MAKELPARAM(screen.x, screen.y));
    KelvPumpMessages();
  } else if (input.kind == "key") {
    HWND focus = GetFocus();
    if (!focus) {
      error = "no control has the keyboard focus";
      return false;
    }
    // Laid out as Windows does: repeat count 1, the scan code in bits 16 to 23 (here the low byte
    // of the virtual key), and bits 30 and 31 set on release. Key 0x41 gives 0x00410001 going down
    // and 0xC0410001 going up.
    const LPARAM data = 1 | (static_cast<LPARAM>(input.key & 0xFF) << 16) |
                        (input.keyUp ? static_cast<LPARAM>(0xC0000000u) : 0);
    PostMessageA(focus, input.keyUp ? WM_KEYUP : WM_KEYDOWN, static_cast<WPARAM>(input.key), data);
    KelvPumpMessages();
  } else if (input.kind == "char") {
    HWND focus = GetFocus();
    if (!focus) {
      error = "no control has the keyboard focus";
      return false;
    }
    PostMessageA(focus, WM_CHAR, static_cast<WPARAM>(input.key), 1);
    KelvPumpMessages();
  } else if (input.kind == "pick" || input.kind == "color") {
    POINT local{};
    HWND target = WindowAt(at, local);
    // The point may hit a part inside a control, such as a combo box's edit, so this climbs to the
    // nearest window of a fitting class. Reaching the frame means there is none.
    while (target && target != page_.frame && !IsClass(target, "ComboBox") &&
           !IsClass(target, "ListBox") && !IsClass(target, "Kelvane.ColorSwatch")) {
      target = GetParent(target);
    }
    if (!target || target == page_.frame) {
      error = "there is no list or colour control at " + std::to_string(at.x) + "," +
              std::to_string(at.y);
      ok = false;
    } else if (input.kind == "pick") {
      ok = KelvPickComboItem(target, input.index) != FALSE;
      if (!ok) error = "the list has no item " + std::to_string(input.index);
    } else {
      // A colour control carries its placeholder's id on the page; a fill control's swatch
      // sits inside the fill control, which carries it.
      HWND control = target;
      if (HWND parent = GetParent(target); parent && IsClass(parent, "Kelvane.FillChoice")) {
        control = parent;
      }
      ok = IsWindowEnabled(target) &&
           page_.site.PickColor(GetParent(control), GetDlgCtrlID(control), input.color);
      if (!ok) error = "the colour control does not take a colour";
    }
  } else {
    error = "unknown input '" + input.kind + "'";
    ok = false;
  }
  KelvSetKeyState(VK_SHIFT, false);
  KelvSetKeyState(VK_CONTROL, false);
  return ok;
}

SettingList PageView::Settings() const {
  if (!page_.plugin) return {};
  SettingValue* values = nullptr;
  uint32_t count = 0;
  // A failed call and a null array both count as no settings.
  if (FAILED(page_.plugin->GetSettings(&values, &count)) || !values) return {};
  return SettingList(values, count);
}

}  // namespace kelv::host::studio
