// The list box control (single selection): LB_ messages, clicks and arrow keys with
// LBN_SELCHANGE under LBS_NOTIFY.
#include <algorithm>
#include <cstring>

#include "user/control_common.h"
#include "user/item_list.h"

namespace kelv::user {

namespace {

// itemHeight is a divisor in VisibleRows and in the click handler, so it must stay above zero. The
// selected row and the caret row are kept apart, as LB_SETCARETINDEX moves the caret alone.
struct ListBoxState {
  ItemList items;
  // -1 stands for no selection.
  int current = -1;
  int top = 0;
  int caret = 0;
  int itemHeight = 13;
  HFONT font = nullptr;
  bool focused = false;
};

int VisibleRows(HWND hwnd, ListBoxState* s) {
  RECT r = ClientRectOf(hwnd);
  // A partly visible row does not count: 70 pixels at 13 a row give 5. A control lower than one
  // row still counts as having one.
  return std::max(1, static_cast<int>(r.bottom - r.top) / s->itemHeight);
}

// Scrolls as little as needed: with 5 rows and top 0, index 7 moves top to 3, which puts the item
// in the last full row.
void EnsureVisible(HWND hwnd, ListBoxState* s, int index) {
  if (index < 0) return;
  int rows = VisibleRows(hwnd, s);
  if (index < s->top) s->top = index;
  if (index >= s->top + rows) s->top = index - rows + 1;
}

// Mouse and keyboard selections both end here, and an index outside the list changes nothing. The
// notification comes last, so a parent that asks for LB_GETCURSEL in its handler gets the new row.
// Picking the current row again sends none, and neither does LB_SETCURSEL, which does not pass
// through here.
void UserSelect(HWND hwnd, ListBoxState* s, int index) {
  if (!s->items.Valid(index)) return;
  bool changed = s->current != index;
  s->current = index;
  s->caret = index;
  EnsureVisible(hwnd, s, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (changed && (StyleOf(hwnd) & LBS_NOTIFY)) NotifyParentCommand(hwnd, LBN_SELCHANGE);
}

void Paint(HWND hwnd, ListBoxState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  // The background is asked for before the text colour is read, because WM_CTLCOLORLISTBOX lets
  // the parent set the text colour in hdc.
  COLORREF back = ControlBackground(hwnd, hdc, WM_CTLCOLORLISTBOX);
  COLORREF text = (style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  RECT r = ClientRectOf(hwnd);
  FillSolid(dc, r, back);
  SelectControlFont(hdc, s->font);
  // A row is drawn as long as it begins above the bottom edge, so the last one may be cut off.
  for (int i = s->top, y = 0; i < s->items.Count() && y < r.bottom; ++i, y += s->itemHeight) {
    RECT row{0, y, r.right, y + s->itemHeight};
    COLORREF color = text;
    if (i == s->current) {
      FillSolid(dc, row, GetSysColor(COLOR_HIGHLIGHT));
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    const std::string& t = s->items.At(i).text;
    DrawTextRun(dc, 2, y, t.c_str(), static_cast<int>(t.size()), color);
    if (s->focused && i == s->caret) DrawFocusRect(hdc, &row);
  }
}

// ---- message handlers ---------------------------------------------------------------

void OnCreate(HWND hwnd, ListBoxState* s) {
  s->itemHeight = ControlFontHeight(hwnd, nullptr);
}

// The rows take the height of a line in the new font.
LRESULT OnSetFont(HWND hwnd, ListBoxState* s, HFONT font, bool redraw) {
  s->itemHeight = ControlFontHeight(hwnd, font);
  return SetControlFont(hwnd, &s->font, reinterpret_cast<WPARAM>(font), redraw);
}

// The focus rectangle is drawn only while the list has the focus, so both changes need a repaint.
void OnFocus(HWND hwnd, ListBoxState* s, bool focused) {
  s->focused = focused;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (StyleOf(hwnd) & LBS_NOTIFY) NotifyParentCommand(hwnd, focused ? LBN_SETFOCUS : LBN_KILLFOCUS);
}

void OnEnable(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A click selects the row under it; a double click on an item also tells LBN_DBLCLK.
void OnLButtonDown(HWND hwnd, ListBoxState* s, POINT p, bool doubleClick) {
  DWORD style = StyleOf(hwnd);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // The row is worked out after SetFocus, whose LBN_SETFOCUS handler may have scrolled the list.
  // With top 3 and height 13, a click at y 30 hits row 5. Below the last item the index is invalid
  // and the selection stays.
  int index = s->top + p.y / s->itemHeight;
  if (!(style & LBS_NOSEL)) UserSelect(hwnd, s, index);
  if (doubleClick && s->items.Valid(index) && (style & LBS_NOTIFY))
    NotifyParentCommand(hwnd, LBN_DBLCLK);
}

// Arrows move by one row, Page Up / Page Down by a page less one, Home and End to the ends.
void OnKeyDown(HWND hwnd, ListBoxState* s, UINT vk) {
  int n = s->items.Count();
  // An empty list must leave here, because the clamp at the end needs an upper bound of at least
  // 0.
  if (n == 0 || (StyleOf(hwnd) & LBS_NOSEL)) return;
  // Without a selection the arrows take the first row, and the page keys count from it.
  int cur = s->current < 0 ? 0 : s->current;
  int rows = VisibleRows(hwnd, s);
  int next = cur;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      next = s->current < 0 ? 0 : cur - 1;
      break;
    case VK_DOWN:
    case VK_RIGHT:
      next = s->current < 0 ? 0 : cur + 1;
      break;
    case VK_PRIOR:
      // Two pages share one row: with 5 rows showing, Page Up from 7 goes to 3 and Page Down to
      // 11.
      next = cur - (rows - 1);
      break;
    case VK_NEXT:
      next = cur + (rows - 1);
      break;
    case VK_HOME:
      next = 0;
      break;
    case VK_END:
      next = n - 1;
      break;
    default:
      return;
  }
  UserSelect(hwnd, s, std::clamp(next, 0, n - 1));
}

LRESULT OnAddString(HWND hwnd, ListBoxState* s, const char* text) {
  int i = s->items.Add(text, (StyleOf(hwnd) & LBS_SORT) != 0);
  // The selection follows its item, not its index: with row 2 selected, an item added at 2 moves
  // it to 3. No selection stays -1.
  s->current = ItemList::SelectionAfterInsert(s->current, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  return i;
}

LRESULT OnInsertString(HWND hwnd, ListBoxState* s, int index, const char* text) {
  int i = s->items.Insert(index, text);
  if (i < 0) return LB_ERR;
  // i is used and not index, which may be -1; compared with the real place at the end, the
  // selection does not shift.
  s->current = ItemList::SelectionAfterInsert(s->current, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  return i;
}

LRESULT OnDeleteString(HWND hwnd, ListBoxState* s, int index) {
  int left = s->items.Remove(index);
  if (left < 0) return LB_ERR;
  // Removing the selected item leaves no selection and sends no LBN_SELCHANGE.
  s->current = ItemList::SelectionAfterRemove(s->current, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  return left;
}

void OnResetContent(HWND hwnd, ListBoxState* s) {
  s->items.Clear();
  s->current = -1;
  s->top = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// An index that names no item clears the selection and answers LB_ERR.
LRESULT OnSetCurSel(HWND hwnd, ListBoxState* s, int index) {
  if (!s->items.Valid(index)) {
    s->current = -1;
    InvalidateRect(hwnd, nullptr, TRUE);
    return LB_ERR;
  }
  s->current = index;
  s->caret = index;
  EnsureVisible(hwnd, s, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

LRESULT OnGetSel(const ListBoxState* s, int index) {
  if (!s->items.Valid(index)) return LB_ERR;
  return index == s->current ? 1 : 0;
}

LRESULT OnSelectString(HWND hwnd, ListBoxState* s, int start, const char* prefix) {
  int i = s->items.Find(start, prefix, false);
  // The search begins behind start and wraps round. Without a match the old selection stays, where
  // OnSetCurSel would clear it.
  if (i < 0) return LB_ERR;
  s->current = i;
  EnsureVisible(hwnd, s, i);
  InvalidateRect(hwnd, nullptr, TRUE);
  return i;
}

// An empty list takes 0 as its top index.
LRESULT OnSetTopIndex(HWND hwnd, ListBoxState* s, int index) {
  if (!s->items.Valid(index) && !(index == 0 && s->items.Count() == 0)) return LB_ERR;
  s->top = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetCaretIndex(ListBoxState* s, int index) {
  if (!s->items.Valid(index)) return LB_ERR;
  s->caret = index;
  return 0;
}

// Heights from 1 to 255 pixels.
LRESULT OnSetItemHeight(ListBoxState* s, UINT height) {
  if (height == 0 || height > 255) return LB_ERR;
  s->itemHeight = static_cast<int>(height);
  return 0;
}

// The row of item index (also of item 0 in an empty list), in client coordinates.
LRESULT OnGetItemRect(HWND hwnd, const ListBoxState* s, int index, RECT* out) {
  if (!out || (!s->items.Valid(index) && index != 0)) return LB_ERR;
  RECT c = ClientRectOf(hwnd);
  // Rows scrolled off the top get a negative y: index 1 with top 3 and height 13 starts at -26.
  int y = (index - s->top) * s->itemHeight;
  *out = RECT{0, y, c.right, y + s->itemHeight};
  return 1;
}

}  // namespace

// ControlStateMessage sees each message first, and where it answers true, r is the reply. A
// message that finds no state goes to DefWindowProcA, so the handlers can rely on s. text is only
// lParam seen as a pointer and has meaning just for the string messages.
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<ListBoxState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ListBoxState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  const auto* text = reinterpret_cast<const char*>(lParam);
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd, s);
      return 0;
    case WM_SETFONT:
      return OnSetFont(hwnd, s, reinterpret_cast<HFONT>(wParam), lParam != 0);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      // Tells a dialog to leave arrow keys and characters to the list instead of moving the focus
      // with them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocus(hwnd, s, msg == WM_SETFOCUS);
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnLButtonDown(hwnd, s, PointOf(lParam), msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case LB_ADDSTRING:
      return OnAddString(hwnd, s, text);
    case LB_INSERTSTRING:
      return OnInsertString(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)), text);
    case LB_DELETESTRING:
      return OnDeleteString(hwnd, s, static_cast<int>(wParam));
    case LB_RESETCONTENT:
      OnResetContent(hwnd, s);
      return 0;
    case LB_GETCOUNT:
      return s->items.Count();
    case LB_SETCURSEL:
      return OnSetCurSel(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)));
    case LB_GETCURSEL:
      return s->current;
    case LB_GETSEL:
      return OnGetSel(s, static_cast<int>(wParam));
    case LB_GETSELCOUNT:
      return LB_ERR;  // a single-selection list
    case LB_GETTEXT:
      return s->items.CopyText(static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN:
      return s->items.TextLength(static_cast<int>(wParam));
    case LB_GETITEMDATA:
      return s->items.Data(static_cast<int>(wParam));
    case LB_SETITEMDATA:
      return s->items.SetData(static_cast<int>(wParam), lParam);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)), text,
                           msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING:
      return OnSelectString(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)), text);
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      return OnSetTopIndex(hwnd, s, static_cast<int>(wParam));
    case LB_SETCARETINDEX:
      return OnSetCaretIndex(s, static_cast<int>(wParam));
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_GETITEMHEIGHT:
      return s->itemHeight;
    case LB_SETITEMHEIGHT:
      return OnSetItemHeight(s, LOWORD(lParam));
    case LB_GETITEMRECT:
      return OnGetItemRect(hwnd, s, static_cast<int>(wParam), reinterpret_cast<RECT*>(lParam));
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
