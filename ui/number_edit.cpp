// NumberEdit: its window, the edit and arrows, reading typed values and the notification.
#include "ui/number_edit.h"

#include <string>

#include "server/module.h"
#include "win32/commctrl.h"

namespace kelv {
namespace {

// Shows a number in a small window that holds an edit control with arrows, or a static text when
// the field is display-only. value_ is what counts and the text is only a rendering of it. Typed
// text is read when the edit loses the focus, an arrow click steps value_ directly, and both paths
// then rewrite the text through Show and tell the page through NotifyPage. SetNumber rewrites the
// text without telling the page. Before AttachNumberEdit has made the window, Show and NotifyPage
// have no effect on the screen or the page.
constexpr int kEditId = 1;
constexpr int kUpDownId = 2;

// The arrows never move their own position: every change is refused and applied to the
// field's value instead, so the arrows report a change at either end of the range.
constexpr int kUpDownRange = 1000000;

HMENU IdAsMenu(int id) {
  return reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
}

}  // namespace

NumberEdit::NumberEdit(double minimum, double maximum, double value, const NumberFormat& format,
                       double step, double pageStep, uint32_t options)
    : minimum_(minimum),
      maximum_(maximum),
      value_(value),
      format_(format),
      step_(step),
      pageStep_(pageStep),
      options_(options) {}

NumberEdit::~NumberEdit() {
  if (HWND window = CutLooseWindow(window_)) {
    // The children are destroyed together with window, so their handles are forgotten first.
    edit_ = updown_ = nullptr;
    DestroyWindow(window);
  }
}

bool NumberEdit::AttachNumberEdit(HWND page, int placeholderId, DWORD style) {
  HWND placeholder = GetDlgItem(page, placeholderId);
  if (!placeholder) return false;
  RECT rect = ChildRect(placeholder);
  // Both members are set before the window is created, because WM_CREATE runs inside
  // CreateWindowExA and already builds the edit with style_.
  style_ = style;
  id_ = placeholderId;
  HWND window = CreateWindowExA(WS_EX_CONTROLPARENT, kClassNoRedrawVH, "",
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, page,
                                IdAsMenu(placeholderId), ModuleInstance(), this);
  if (!window) return false;
  // The placeholder must still exist here: it marks the z-order position, and with it the tab
  // order, that the field takes over.
  SetWindowPos(window, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DestroyWindow(placeholder);
  // A new control does not inherit its parent's font, so the page's font is passed on. No redraw
  // is asked for, since Show sets the text next.
  auto font = static_cast<WPARAM>(SendMessageA(page, WM_GETFONT, 0, 0));
  if (edit_ && font) SendMessageA(edit_, WM_SETFONT, font, FALSE);
  Show();
  return true;
}

// The minimum is applied last, so it wins if the range is inverted: 7 with minimum 10 and maximum
// 5 becomes 5, then 10.
double NumberEdit::Clamp(double value) const {
  if (value > maximum_) value = maximum_;
  if (value < minimum_) value = minimum_;
  return value;
}

void NumberEdit::SetNumber(double value, BOOL exact) {
  // An exact value may lie outside the range until the user changes it: 150 with maximum 100 and
  // step 1 goes to 100, not 149, on the next arrow down.
  value_ = exact ? value : Clamp(value);
  Show();
}

void NumberEdit::Show() {
  edited_ = false;
  if (!edit_) return;
  std::string text = FormatNumber(value_, format_);
  // SetWindowTextA raises EN_CHANGE before it returns; the flag keeps OnEditCommand from taking
  // that for typing.
  showing_ = true;
  SetWindowTextA(edit_, text.c_str());
  showing_ = false;
}

void NumberEdit::Layout(int width, int height) {
  if (!edit_) return;
  MoveWindow(edit_, 0, 0, width, height, TRUE);
  // Aligned to the right of its buddy, the up-down takes its width from the edit.
  if (updown_) SendMessageA(updown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit_), 0);
}

void NumberEdit::NotifyPage() {
  if (!window_) return;
  NMHDR header{window_, static_cast<UINT_PTR>(id_), kNumberChanged};
  // Sent rather than posted, because header lives on this stack frame and must outlast the page's
  // handling.
  SendMessageA(GetParent(window_), WM_NOTIFY, static_cast<WPARAM>(id_),
               reinterpret_cast<LPARAM>(&header));
}

void NumberEdit::OnEditCommand(UINT code) {
  switch (code) {
    case EN_SETFOCUS:
      SendMessageA(edit_, EM_SETSEL, 0, -1);
      break;
    case EN_CHANGE:
      if (!showing_) edited_ = true;
      break;
    case EN_KILLFOCUS: {
      // Leaving an untouched field must not read the text back, as it may be rounded: 0.123 shown
      // with two decimals would turn into 0.12.
      if (!edited_) break;
      int length = GetWindowTextLengthA(edit_);
      // The extra character holds the terminator that GetWindowTextA writes; the resize below cuts
      // the string to what was really copied.
      std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
      GetWindowTextA(edit_, text.data(), static_cast<int>(text.size()));
      text.resize(std::char_traits<char>::length(text.c_str()));
      // A text without any digit leaves the value as it was.
      if (std::optional<double> typed = ReadTypedNumber(text)) value_ = Clamp(*typed);
      // Runs for unreadable text too, which is thereby replaced by the kept value. The page is
      // told even if value_ came out the same.
      Show();
      NotifyPage();
      break;
    }
    default:
      break;
  }
}

void NumberEdit::OnDeltaPos(int delta) {
  if (delta == 0) return;
  // An arrow held down makes the control report larger deltas. Only the fact that they exceed one
  // counts: a delta of 5 moves the value by one pageStep_, not by five steps.
  double change = (delta == 1 || delta == -1) ? step_ : pageStep_;
  value_ = Clamp(delta > 0 ? value_ + change : value_ - change);
  Show();
  NotifyPage();
}

LRESULT NumberEdit::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (options_ & kNumberDisplayOnly) {
        edit_ = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 0, create->cx,
                                create->cy, window, IdAsMenu(kEditId), ModuleInstance(), nullptr);
        // Returning -1 from WM_CREATE makes CreateWindowExA fail, so AttachNumberEdit returns
        // false and leaves the placeholder in place.
        return edit_ ? 0 : -1;
      }
      edit_ = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style_, 0, 0, create->cx, create->cy,
                              window, IdAsMenu(kEditId), ModuleInstance(), nullptr);
      if (!edit_) return -1;
      updown_ = CreateWindowExA(0, UPDOWN_CLASSA, "",
                                WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 0, 0,
                                window, IdAsMenu(kUpDownId), ModuleInstance(), nullptr);
      if (updown_) {
        SendMessageA(updown_, UDM_SETRANGE32, static_cast<WPARAM>(-kUpDownRange), kUpDownRange);
        SendMessageA(updown_, UDM_SETPOS32, 0, 0);
      }
      Layout(create->cx, create->cy);
      return 0;
    }
    case WM_SIZE:
      Layout(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ENABLE:
      if (edit_) EnableWindow(edit_, static_cast<BOOL>(wParam));
      if (updown_) EnableWindow(updown_, static_cast<BOOL>(wParam));
      return 0;
    case WM_SETFOCUS:
      if (edit_ && !(options_ & kNumberDisplayOnly)) SetFocus(edit_);
      return 0;
    case WM_COMMAND:
      if (edit_ && reinterpret_cast<HWND>(lParam) == edit_) OnEditCommand(HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && updown_ && header->hwndFrom == updown_ && header->code == UDN_DELTAPOS) {
        OnDeltaPos(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        return 1;  // refused: the arrows keep their own position
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
      return 0;  // the arrows' position reports; the value changed at UDN_DELTAPOS
    default:
      return FrameworkWindow::WindowProc(window, message, wParam, lParam);
  }
}

void NumberEdit::OnWindowGone() {
  // value_ is kept, so GetNumber still answers after the window is gone.
  edit_ = nullptr;
  updown_ = nullptr;
  edited_ = false;
}

}  // namespace kelv
