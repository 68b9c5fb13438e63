// Dialogs: creation from templates, the dialog window procedure (DefDlgProcA), dialog
// units, keyboard navigation (IsDialogMessageA, tab and group order) and the dialog item
// helpers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "user/window_impl.h"
#include "win32/gdi_text.h"
#include "win32/resources.h"

namespace kelv::user {

namespace {

// The fixed dialog base units of the 8-point dialog font: 6 x 13 pixels.
constexpr int kBaseX = 6;
// A horizontal dialog unit is a quarter of kBaseX and a vertical one an eighth of kBaseY, hence
// the divisors 4 and 8 in the conversions below.
constexpr int kBaseY = 13;

// Per-dialog state, kept in the window's ControlData slot. InfoOf allocates it on first use and
// OnNcDestroy frees it, so a pointer to it must not outlive the window.
struct DialogInfo {
  HFONT font = nullptr;
  bool ownsFont = false;
  // Zero stands for no default button; OnGetDefId then answers 0 and Enter falls back to IDOK.
  UINT defId = 0;
  // Written when the dialog is hidden. The control may be gone by the time it is read, so
  // OnSetFocus checks it with IsChild first.
  HWND savedFocus = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

// One control of a template, in pixels, ready to create.
struct DialogItem {
  std::string className;
  std::string text;
  UINT id;
  // Relative to the dialog's client area.
  RECT rect;
  DWORD style;
  DWORD exStyle;
};

// Computes a * b / c in 64 bits, rounding halves away from zero; c must be positive. The negative
// branch mirrors the positive one: 3 * 6 / 4 = 4.5 gives 5, and -3 * 6 / 4 gives -5.
int MulDivRound(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}

// Rounds the size on its own instead of converting the right and bottom edges, so controls of
// equal size in units stay equal in pixels wherever they stand. Position (7, 7) with size 50 x 14
// gives left 11, top 11, width 75, height 23, hence right 86 and bottom 34.
RECT DluToPixels(int x, int y, int cx, int cy) {
  int left = MulDivRound(x, kBaseX, 4);
  int top = MulDivRound(y, kBaseY, 8);
  return RECT{left, top, left + MulDivRound(cx, kBaseX, 4), top + MulDivRound(cy, kBaseY, 8)};
}

// Returns null for a window that is not of the system dialog class, even if its procedure forwards
// to DefDlgProcA. Callers that can meet such windows have to test the result.
DialogInfo* InfoOf(HWND dialog) {
  if (!IsDialogWindow(dialog)) return nullptr;
  auto* info = static_cast<DialogInfo*>(ControlData(dialog));
  if (!info && IsWindow(dialog)) {
    info = new DialogInfo;
    SetControlData(dialog, info);
  }
  return info;
}

bool IsPushButton(HWND w) {
  LRESULT code = SendMessageA(w, WM_GETDLGCODE, 0, 0);
  return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Direct and control-parent descendants in tab order.
void CollectTabOrder(HWND parent, std::vector<HWND>* out) {
  std::vector<HWND> children;
  {
    // The list is copied and the lock released at the end of this block, so neither the window
    // queries nor the recursion below run under it.
    LockedWindow w(parent);
    if (!w) return;
    children = w->children;
  }
  for (HWND c : children) {
    LONG ex = GetWindowLongA(c, GWL_EXSTYLE);
    LONG style = GetWindowLongA(c, GWL_STYLE);
    // A visible, enabled container is listed and followed at once by its own descendants: x,
    // page(a, b), y becomes x, page, a, b, y. A hidden or disabled container is listed without its
    // contents, which keeps them out of the tab order.
    if ((ex & WS_EX_CONTROLPARENT) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
      out->push_back(c);
      CollectTabOrder(c, out);
    } else {
      out->push_back(c);
    }
  }
}

// Containers are in the collected order only to mark a position; the focus should land on a
// control inside them, so they are refused here even with WS_TABSTOP.
bool IsTabCandidate(HWND w) {
  LONG style = GetWindowLongA(w, GWL_STYLE);
  LONG ex = GetWindowLongA(w, GWL_EXSTYLE);
  if (ex & WS_EX_CONTROLPARENT) return false;
  return (style & WS_TABSTOP) && IsWindowVisible(w) && IsWindowEnabled(w);
}

// Unlike IsTabCandidate this ignores WS_TABSTOP, because the arrow keys must also reach group
// members that Tab skips, such as the other radio buttons of a group.
bool Usable(HWND w) {
  return IsWindowVisible(w) && IsWindowEnabled(w);
}

// Restyles the push buttons among the direct children so that only the wanted one looks default.
// defId stays as it is, which is how the dialog's own default gets its look back once the focus
// moves to something that is not a push button.
void SetDefaultLook(HWND dialog, HWND focus) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) return;
  HWND defButton = info->defId ? GetDlgItem(dialog, static_cast<int>(info->defId)) : nullptr;
  // The focused push button shows as the default one; otherwise the dialog's default.
  HWND wanted = focus && IsPushButton(focus) ? focus : defButton;
  std::vector<HWND> children;
  {
    LockedWindow w(dialog);
    if (!w) return;
    children = w->children;
  }
  // Works on the copy with the lock released, since each SendMessageA runs a control's window
  // procedure. A button is sent a new style only if its look has to change, which avoids needless
  // repaints.
  for (HWND c : children) {
    LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (c == wanted && !isDefault) SendMessageA(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    if (c != wanted && isDefault) SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

}  // namespace

bool IsDialogWindow(HWND window) {
  LockedWindow w(window);
  // The class's procedure is compared with DialogWindowProc and the class must be a system one, so
  // an application class that merely calls DefDlgProcA does not qualify. InfoOf relies on this
  // before it treats ControlData as a DialogInfo.
  return w && w->cls && w->cls->proc == DialogWindowProc && w->cls->system;
}

// Moves the focus as keyboard navigation does: a control that reports DLGC_HASSETSEL gets all its
// text selected first (0 to -1), then the focus moves, then the default button look follows.
void DialogSetFocus(HWND dialog, HWND control) {
  if (!control) return;
  if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessageA(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  // A control on a nested dialog page belongs to that page, so the page's buttons are updated
  // rather than those of the outer dialog.
  HWND owner = GetParent(control);
  SetDefaultLook(IsDialogWindow(owner) ? owner : dialog, control);
}

// Procedure of the system dialog class. Its address also serves as the mark by which
// IsDialogWindow recognises a dialog.
LRESULT CALLBACK DialogWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefDlgProcA(h, m, w, l);
}

}  // namespace kelv::user

using namespace kelv::user;

namespace {

// Tells how a dialog procedure hands back a result. For these messages its return value is the
// result itself, such as a brush or the focus answer to WM_INITDIALOG; for others a nonzero return
// only means handled, and the result is read from DWLP_MSGRESULT.
bool ResultIsDirect(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

// ---- what a dialog does with messages its dialog procedure leaves ----------------------

// The background is the brush the dialog procedure answers WM_CTLCOLORDLG with.
LRESULT OnEraseBackground(HWND h, HDC dc) {
  // The message goes to the dialog itself and so passes through DefDlgProcA to the dialog
  // procedure. WM_CTLCOLORDLG is one of the direct results, so the brush arrives here unchanged; a
  // null answer selects the 3-D face colour.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(h, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, brush);
  return 1;
}

void OnSetFont(DialogInfo* info, HFONT font) {
  if (info) info->font = font;
}

LRESULT OnGetFont(const DialogInfo* info) {
  return info ? reinterpret_cast<LRESULT>(info->font) : 0;
}

LRESULT OnGetDefId(const DialogInfo* info) {
  // The id goes in the low word and DC_HASDEFID in the high word; IsDialogMessageA checks the high
  // word before it trusts the low one.
  if (info && info->defId) return MAKELRESULT(info->defId, DC_HASDEFID);
  return 0;
}

LRESULT OnSetDefId(HWND h, DialogInfo* info, UINT id) {
  if (info) {
    info->defId = id;
    // Repaints the buttons at once, because the new default should show without waiting for the
    // next focus change.
    SetDefaultLook(h, GetFocus());
  }
  return TRUE;
}

// The focus goes to control (byHandle), or to the next (previous) tab stop.
void OnNextDlgCtl(HWND h, bool byHandle, HWND control, bool previous) {
  HWND target;
  if (byHandle) {
    target = control;
  } else {
    HWND focus = GetFocus();
    // A focus outside this dialog counts as none, so the search starts at the first tab stop, or
    // at the last one when going backwards.
    if (focus != h && !IsChild(h, focus)) focus = nullptr;
    target = GetNextDlgTabItem(h, focus, previous);
  }
  if (target) DialogSetFocus(h, target);
}

// The focus goes back to the control that had it when the dialog was hidden, else to
// the first tab stop.
void OnSetFocus(HWND h, const DialogInfo* info) {
  HWND target = info && info->savedFocus && IsChild(h, info->savedFocus)
                    ? info->savedFocus
                    : GetNextDlgTabItem(h, nullptr, FALSE);
  // With no tab stop GetNextDlgTabItem hands back the null it was given, and the dialog keeps the
  // focus itself. Plain SetFocus is used, so returning to a dialog does not reselect the text of
  // an edit control.
  if (target && target != h) SetFocus(target);
}

// Hiding remembers which control had the focus.
LRESULT OnShowWindow(HWND h, DialogInfo* info, WPARAM show, LPARAM status) {
  // A zero show means the window is being hidden. EndDialog hides through ShowWindow, so it comes
  // by here too. A focus outside the dialog leaves the earlier savedFocus in place.
  if (!show && info) {
    HWND focus = GetFocus();
    if (IsChild(h, focus)) info->savedFocus = focus;
  }
  return DefWindowProcA(h, WM_SHOWWINDOW, show, status);
}

// Closing is a click on Cancel, unless Cancel is there and disabled.
void OnClose(HWND h) {
  HWND cancel = GetDlgItem(h, IDCANCEL);
  // Posted rather than sent, so WM_CLOSE is finished before the dialog procedure sees the command.
  // Without a Cancel button the command still goes out, with a null control handle.
  if (!cancel || IsWindowEnabled(cancel))
    PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

LRESULT OnNcDestroy(HWND h, DialogInfo* info) {
  if (info) {
    if (info->ownsFont && info->font) DeleteObject(info->font);
    delete info;
    // Clears the slot so that the window does not keep a pointer to the freed record.
    SetControlData(h, nullptr);
  }
  return DefWindowProcA(h, WM_NCDESTROY, 0, 0);
}

// Reached only when the dialog procedure is absent or returned zero. info is null for windows of
// other classes that forward to DefDlgProcA, so the handlers taking it test for that.
LRESULT DefaultDialogHandling(HWND h, UINT m, WPARAM w, LPARAM l) {
  DialogInfo* info = InfoOf(h);
  switch (m) {
    case WM_ERASEBKGND:
      return OnEraseBackground(h, reinterpret_cast<HDC>(w));
    case WM_SETFONT:
      OnSetFont(info, reinterpret_cast<HFONT>(w));
      return 0;
    case WM_GETFONT:
      return OnGetFont(info);
    case DM_GETDEFID:
      return OnGetDefId(info);
    case DM_SETDEFID:
      return OnSetDefId(h, info, static_cast<UINT>(w));
    case WM_NEXTDLGCTL:
      // The low word of l decides what w means: nonzero makes w the control to focus, zero makes
      // it a direction flag where nonzero is backwards. IsDialogMessageA sends the second form for
      // Tab and the first for arrow keys.
      OnNextDlgCtl(h, LOWORD(l) != 0, reinterpret_cast<HWND>(w), w != 0);
      return 0;
    case WM_SETFOCUS:
      OnSetFocus(h, info);
      return 0;
    case WM_SHOWWINDOW:
      return OnShowWindow(h, info, w, l);
    case WM_CLOSE:
      OnClose(h);
      return 0;
    case WM_NCDESTROY:
      return OnNcDestroy(h, info);
    default:
      return DefWindowProcA(h, m, w, l);
  }
}

}  // namespace

// Offers each message to the dialog procedure first and falls back to DefaultDialogHandling when
// it returns zero.
extern "C" WINBASEAPI LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dialog, DWLP_DLGPROC));
  if (proc) {
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    if (handled) {
      if (ResultIsDirect(message)) return handled;
      // The dialog procedure may have destroyed the window while handling the message, so the
      // handle is checked before the stored result is read and again before the default handling.
      return IsWindow(dialog) ? GetWindowLongPtrA(dialog, DWLP_MSGRESULT) : 0;
    }
  }
  if (!IsWindow(dialog)) return 0;
  return DefaultDialogHandling(dialog, message, wParam, lParam);
}

// Builds a dialog in a fixed order: parse the template, create the window hidden, create the
// controls, send WM_INITDIALOG, set the focus, show. Each message on the way can run code that
// destroys the dialog, hence the repeated IsWindow checks; the caller gets null in that case.
extern "C" WINBASEAPI HWND CreateDialogIndirectParamA(HINSTANCE instance,
                                                      const kelv::res::DialogTemplate* tmpl,
                                                      HWND parent, DLGPROC dialogProc,
                                                      LPARAM param) {
  if (!tmpl || (tmpl->controlCount && !tmpl->controls)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The template becomes plain records first; no window exists until it parsed.
  DWORD style = tmpl->style;
  DWORD exStyle = tmpl->exStyle;
  // A DS_CONTROL dialog is a page inside another one. It loses its caption, and
  // WS_EX_CONTROLPARENT lets CollectTabOrder descend into it, so Tab runs through its controls as
  // part of the outer dialog.
  if (style & DS_CONTROL) {
    style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  std::vector<DialogItem> items;
  items.reserve(tmpl->controlCount);
  for (uint32_t i = 0; i < tmpl->controlCount; ++i) {
    const kelv::res::DialogControl& c = tmpl->controls[i];
    if (!c.className) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    DialogItem item{c.className, c.text ? c.text : "",
                    c.id,        DluToPixels(c.x, c.y, c.cx, c.cy),
                    c.style,     c.exStyle};
    // Dialogs have the 3-D look: a plain border becomes a sunken client edge.
    if (item.style & WS_BORDER) {
      item.style &= ~static_cast<DWORD>(WS_BORDER);
      item.exStyle |= WS_EX_CLIENTEDGE;
    }
    items.push_back(std::move(item));
  }
  RECT r = DluToPixels(tmpl->x, tmpl->y, tmpl->cx, tmpl->cy);
  int clientW = r.right - r.left;
  int clientH = r.bottom - r.top;
  RECT frame{0, 0, clientW, clientH};
  // The template gives the client area, so the frame is added around it. left and top come back
  // zero or negative, and adding them moves the window out so that the client area lands on the
  // template position: client left 15 with frame left -3 puts the window at 12.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int x = r.left + frame.left;
  int y = r.top + frame.top;
  // A child's position is already relative to its parent. A top-level dialog needs screen
  // coordinates, so the parent's client origin is added unless DS_ABSALIGN says the template holds
  // screen coordinates. DS_CENTER overrides both and centres the outer frame on the screen.
  if (!(style & WS_CHILD)) {
    POINT o{0, 0};
    if (parent && !(style & DS_ABSALIGN)) ClientToScreen(parent, &o);
    x += o.x;
    y += o.y;
    if (style & DS_CENTER) {
      x = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
      y = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    }
  }
  HFONT font = nullptr;
  if ((style & DS_SETFONT) || (tmpl->fontName && *tmpl->fontName)) {
    LOGFONTA lf{};
    int points = tmpl->pointSize ? tmpl->pointSize : 8;
    // Points become pixels at 96 per inch, and the minus sign asks for character height rather
    // than cell height. 8 points: 8 * 96 / 72 = 10.67, rounded to 11, so lfHeight is -11.
    lf.lfHeight = -MulDivRound(points, 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // lf starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a long face name is
    // cut but stays terminated.
    std::strncpy(lf.lfFaceName,
                 tmpl->fontName && *tmpl->fontName ? tmpl->fontName : "MS Sans Serif",
                 LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
  }
  // WS_VISIBLE is held back so the window does not appear half built; the end of this function
  // shows it.
  HWND dialog = CreateWindowExA(exStyle, "#32770", tmpl->caption ? tmpl->caption : "",
                                style & ~static_cast<DWORD>(WS_VISIBLE), x, y,
                                frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                                instance, reinterpret_cast<LPVOID>(param));
  if (!dialog) {
    // No DialogInfo holds the font yet, so it has to be deleted here. Once the record below has
    // it, destroying the window releases it.
    if (font) DeleteObject(font);
    return nullptr;
  }
  DialogInfo* info = InfoOf(dialog);
  info->font = font;
  info->ownsFont = font != nullptr;
  // Set only after the window exists, so the dialog procedure misses the creation messages.
  // WM_SETFONT is the first message sent here that it can see.
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dialogProc));
  if (font) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  for (const DialogItem& item : items) {
    HWND control = CreateWindowExA(
        item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(), item.style,
        item.rect.left, item.rect.top, item.rect.right - item.rect.left,
        item.rect.bottom - item.rect.top, dialog,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
    if (!control) {
      // DS_NOFAILCREATE leaves out a control that cannot be created; otherwise one failure takes
      // the whole dialog down.
      if (tmpl->style & DS_NOFAILCREATE) continue;
      if (IsWindow(dialog)) DestroyWindow(dialog);
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // If several controls report themselves as default, the last one in the template wins.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) info->defId = item.id;
  }
  if (!IsWindow(dialog)) return nullptr;
  HWND focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (!focus) focus = GetNextDlgGroupItem(dialog, nullptr, FALSE);
  // The proposed focus goes along in wParam. A nonzero answer asks for the default focus to be
  // set; zero leaves the focus as the dialog procedure arranged it.
  LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
  if (!IsWindow(dialog)) return nullptr;
  // A child page created hidden keeps its hands off the focus.
  if (setFocus && (!(tmpl->style & DS_CONTROL) || (tmpl->style & WS_VISIBLE))) {
    // Looked up again because WM_INITDIALOG may have enabled, hidden or added controls, which can
    // make the first choice stale.
    focus = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (!focus) focus = GetNextDlgGroupItem(dialog, nullptr, FALSE);
    if (focus) {
      DialogSetFocus(dialog, focus);
    } else if (!(tmpl->style & WS_CHILD)) {
      SetFocus(dialog);
    }
  }
  // Skipped if the dialog procedure has already made the window visible.
  if ((tmpl->style & WS_VISIBLE) && IsWindow(dialog) &&
      !(GetWindowLongA(dialog, GWL_STYLE) & WS_VISIBLE))
    ShowWindow(dialog, SW_SHOWNORMAL);
  return IsWindow(dialog) ? dialog : nullptr;
}

extern "C" WINBASEAPI HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                              DLGPROC dialogProc, LPARAM param) {
  // Only integer ids are supported; a template named by a string is reported as not found.
  if (!templateName || !IS_INTRESOURCE(templateName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(templateName));
  const kelv::res::DialogTemplate* tmpl = KelvFindDialogTemplate(instance, id);
  if (!tmpl) return nullptr;
  return CreateDialogIndirectParamA(instance, tmpl, parent, dialogProc, param);
}

// Records the outcome and hides the dialog; it does not destroy the window. It needs a DialogInfo,
// so it fails for windows that are not of the system dialog class.
extern "C" WINBASEAPI BOOL EndDialog(HWND dialog, INT_PTR result) {
  DialogInfo* info = InfoOf(dialog);
  if (!info) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

extern "C" WINBASEAPI BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return FALSE;
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Each edge is converted as a coordinate, so a width can differ by a pixel from the one
  // DluToPixels gives. Left 1 and right 4 become 2 and 6, 4 pixels wide, while a template control
  // at 1 with width 3 becomes 5 pixels wide.
  rect->left = MulDivRound(rect->left, kBaseX, 4);
  rect->right = MulDivRound(rect->right, kBaseX, 4);
  rect->top = MulDivRound(rect->top, kBaseY, 8);
  rect->bottom = MulDivRound(rect->bottom, kBaseY, 8);
  return TRUE;
}

// The base units of the system font (the dialogs' own are the fixed 6 x 13).
extern "C" WINBASEAPI LONG GetDialogBaseUnits() {
  return MAKELONG(8, 16);
}

// Looks at direct children only, and the first match wins when an id occurs twice. The lock is
// held through the loop, as PeekWindowLocked requires.
extern "C" WINBASEAPI HWND GetDlgItem(HWND dialog, int id) {
  LockedWindow w(dialog, LockedWindow::Report);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = PeekWindowLocked(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

extern "C" WINBASEAPI int GetDlgCtrlID(HWND window) {
  return static_cast<int>(GetWindowLongPtrA(window, GWLP_ID));
}

extern "C" WINBASEAPI LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  // A result of 0 can be the control's own answer or mean that no such control exists.
  return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

extern "C" WINBASEAPI BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

extern "C" WINBASEAPI UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int capacity) {
  // Emptied up front so that a missing control leaves a terminated string.
  if (buffer && capacity > 0) buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buffer, capacity)) : 0;
}

extern "C" WINBASEAPI BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // Large enough for the longest value, -2147483648, which takes 12 bytes with its terminator.
  char text[16];
  if (isSigned) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  } else {
    std::snprintf(text, sizeof text, "%u", value);
  }
  return SetDlgItemTextA(dialog, id, text);
}

// Accepts optional blanks, a sign if isSigned, digits, and optional blanks to the end. Failure
// returns 0 like a real zero does, so only translated tells them apart.
extern "C" WINBASEAPI UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char text[64];
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  GetWindowTextA(c, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // Without isSigned a sign is not skipped, and the digit test below then rejects text such as -5.
  if (isSigned && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p++ - '0');
    // Tested after each digit, so v never grows far enough to overflow 64 bits, however many
    // digits follow.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not. A negative
  // result is returned as its 32-bit pattern, so -5 comes back as 0xFFFFFFFB.
  if (isSigned && (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  long long s = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return static_cast<UINT>(s);
}

extern "C" WINBASEAPI BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

extern "C" WINBASEAPI UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A missing control reads the same as an unchecked one.
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

// Checks one button and clears the others whose ids lie in first to last, both included. If check
// is outside that range, the whole range ends up cleared.
extern "C" WINBASEAPI BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  std::vector<HWND> children;
  {
    LockedWindow w(dialog, LockedWindow::Report);
    if (!w) return FALSE;
    children = w->children;
  }
  for (HWND c : children) {
    int id = GetDlgCtrlID(c);
    if (id >= first && id <= last)
      SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

extern "C" WINBASEAPI HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> order;
  CollectTabOrder(dialog, &order);
  if (order.empty()) return control;
  int n = static_cast<int>(order.size());
  int start = -1;
  // Climbs from control towards the dialog until it meets a window in the list, so a focus deep
  // inside a composite control still has a place in the order.
  for (HWND c = control; c && c != dialog && start < 0; c = GetParent(c)) {
    auto it = std::find(order.begin(), order.end(), c);
    if (it != order.end()) start = static_cast<int>(it - order.begin());
  }
  int step = previous ? -1 : 1;
  if (start < 0) {
    for (int i = 0; i < n; ++i) {
      HWND c = order[previous ? n - 1 - i : i];
      if (IsTabCandidate(c)) return c;
    }
    return control;
  }
  // Walks once round the ring, with k = n coming back to the start itself. Adding n before the
  // second modulo keeps the index positive: with n = 4, start 0 and step -1, -1 becomes 3, the
  // last entry.
  for (int k = 1; k <= n; ++k) {
    HWND c = order[((start + step * k) % n + n) % n];
    if (IsTabCandidate(c)) return c;
  }
  return control;
}

// Steps through the group around control, wrapping at its ends. A group runs from a sibling with
// WS_GROUP up to the one before the next WS_GROUP, or to the end of the list.
extern "C" WINBASEAPI HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!control) {
    control = GetWindow(dialog, GW_CHILD);
    if (!control) return nullptr;
  }
  // Siblings come from the control's real parent, which can be a nested page instead of dialog.
  HWND parent = GetParent(control);
  std::vector<HWND> siblings;
  {
    LockedWindow p(parent);
    if (!p) return nullptr;
    siblings = p->children;
  }
  auto it = std::find(siblings.begin(), siblings.end(), control);
  if (it == siblings.end()) return nullptr;
  int index = static_cast<int>(it - siblings.begin());
  int first = index;
  while (first > 0 && !(GetWindowLongA(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  int end = index + 1;
  while (end < static_cast<int>(siblings.size()) &&
         !(GetWindowLongA(siblings[end], GWL_STYLE) & WS_GROUP))
    ++end;
  int count = end - first;
  int step = previous ? -1 : 1;
  // With groups starting at 1 and 4, control 3 has first 1, end 4 and count 3; one step forward
  // gives 1 + (2 + 1) % 3 = 1, the group's start. k stops short of count, so the control itself
  // comes back only from the final return.
  for (int k = 1; k < count; ++k) {
    int i = first + (((index - first) + step * k) % count + count) % count;
    if (Usable(siblings[i])) return siblings[i];
  }
  return control;
}

// TRUE means the message belonged to the dialog and is finished with, either as navigation or
// because it was dispatched here. The caller must not translate or dispatch it again.
extern "C" WINBASEAPI BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  if (msg->message == WM_KEYDOWN) {
    // The key and the message go along so a control can decide key by key whether it wants them.
    // In the switch below, a break hands the key to the normal dispatch at the end.
    LRESULT code =
        SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTMESSAGE)) {
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          SendMessageA(dialog, WM_NEXTDLGCTL, shift, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
          HWND next = GetNextDlgGroupItem(dialog, msg->hwnd, back);
          // A control alone in its group gets itself back; nothing moves, but the arrow key is
          // still consumed.
          if (next && next != msg->hwnd) {
            LRESULT nextCode = SendMessageA(next, WM_GETDLGCODE, 0, 0);
            // Both bits must be set for a radio button. An automatic one is also clicked when it
            // gains the focus, so the selection follows the arrows, but not if it is already
            // checked, which spares a repeated click.
            if ((nextCode & (DLGC_BUTTON | DLGC_RADIOBUTTON)) == (DLGC_BUTTON | DLGC_RADIOBUTTON)) {
              SetFocus(next);
              if ((GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON &&
                  SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                SendMessageA(next, BM_CLICK, 1, 0);
            } else {
              SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), 1);
            }
          }
          return TRUE;
        }
        case VK_RETURN: {
          if (code & DLGC_WANTALLKEYS) break;
          // A focused default push button is clicked directly; the dialog's stored default id
          // matters only when the focus is elsewhere.
          if (code & DLGC_DEFPUSHBUTTON) {
            SendMessageA(msg->hwnd, BM_CLICK, 0, 0);
            return TRUE;
          }
          LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          UINT id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          HWND button = GetDlgItem(dialog, static_cast<int>(id));
          // The command is sent even if no control has the id, with a null handle; a disabled
          // button suppresses it, yet the key is still consumed.
          if (!button || IsWindowEnabled(button))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          if (code & DLGC_WANTALLKEYS) break;
          HWND button = GetDlgItem(dialog, IDCANCEL);
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        default:
          break;
      }
    }
  } else if (msg->message == WM_CHAR) {
    LRESULT code =
        SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // Tab, Enter and Escape characters of keys the dialog handled are swallowed.
    if ((msg->wParam == '\t' && !(code & (DLGC_WANTTAB | DLGC_WANTMESSAGE))) ||
        ((msg->wParam == '\r' || msg->wParam == 0x1B) &&
         !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))))
      return TRUE;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}
