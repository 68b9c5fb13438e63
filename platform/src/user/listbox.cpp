// The list box control (single selection): LB_ messages, clicks and arrow keys with
// LBN_SELCHANGE under LBS_NOTIFY.
#include <algorithm>
#include <cstring>

#include "user/control_common.h"
#include "user/item_list.h"

namespace kelv::user {

namespace {

struct ListBoxState {
  ItemList items;
  int current = -1;
  int top = 0;
  int caret = 0;
  int itemHeight = 13;
  HFONT font = nullptr;
  bool focused = false;
};

int VisibleRows(HWND hwnd, ListBoxState* s) {
  RECT r = ClientRectOf(hwnd);
  return std::max(1, static_cast<int>(r.bottom - r.top) / s->itemHeight);
}

void EnsureVisible(HWND hwnd, ListBoxState* s, int index) {
  if (index < 0) return;
  int rows = VisibleRows(hwnd, s);
  if (index < s->top) s->top = index;
  if (index >= s->top + rows) s->top = index - rows + 1;
}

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
  COLORREF back = ControlBackground(hwnd, hdc, WM_CTLCOLORLISTBOX);
  COLORREF text = (style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  RECT r = ClientRectOf(hwnd);
  FillSolid(dc, r, back);
  SelectControlFont(hdc, s->font);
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

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<ListBoxState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ListBoxState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_CREATE:
      s->itemHeight = ControlFontHeight(hwnd, nullptr);
      return 0;
    case WM_SETFONT:
      s->itemHeight = ControlFontHeight(hwnd, reinterpret_cast<HFONT>(wParam));
      return SetControlFont(hwnd, &s->font, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & LBS_NOTIFY) NotifyParentCommand(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (style & LBS_NOTIFY) NotifyParentCommand(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int index = s->top + GET_Y_LPARAM(lParam) / s->itemHeight;
      if (!(style & LBS_NOSEL)) UserSelect(hwnd, s, index);
      if (msg == WM_LBUTTONDBLCLK && s->items.Valid(index) && (style & LBS_NOTIFY))
        NotifyParentCommand(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      int n = s->items.Count();
      if (n == 0 || (style & LBS_NOSEL)) return 0;
      int cur = s->current < 0 ? 0 : s->current;
      int rows = VisibleRows(hwnd, s);
      int next = cur;
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          next = s->current < 0 ? 0 : cur - 1;
          break;
        case VK_DOWN:
        case VK_RIGHT:
          next = s->current < 0 ? 0 : cur + 1;
          break;
        case VK_PRIOR:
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
          return 0;
      }
      UserSelect(hwnd, s, std::clamp(next, 0, n - 1));
      return 0;
    }
    case LB_ADDSTRING: {
      int i = s->items.Add(reinterpret_cast<const char*>(lParam), (style & LBS_SORT) != 0);
      s->current = ItemList::SelectionAfterInsert(s->current, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_INSERTSTRING: {
      int i = s->items.Insert(static_cast<int>(static_cast<intptr_t>(wParam)),
                              reinterpret_cast<const char*>(lParam));
      if (i < 0) return LB_ERR;
      s->current = ItemList::SelectionAfterInsert(s->current, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      int left = s->items.Remove(i);
      if (left < 0) return LB_ERR;
      s->current = ItemList::SelectionAfterRemove(s->current, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return left;
    }
    case LB_RESETCONTENT:
      s->items.Clear();
      s->current = -1;
      s->top = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return s->items.Count();
    case LB_SETCURSEL: {
      int i = static_cast<int>(static_cast<intptr_t>(wParam));
      if (!s->items.Valid(i)) {
        s->current = -1;
        InvalidateRect(hwnd, nullptr, TRUE);
        return i == -1 ? LB_ERR : LB_ERR;
      }
      s->current = i;
      s->caret = i;
      EnsureVisible(hwnd, s, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_GETCURSEL:
      return s->current;
    case LB_GETSEL:
      return s->items.Valid(static_cast<int>(wParam))
                 ? (static_cast<int>(wParam) == s->current ? 1 : 0)
                 : LB_ERR;
    case LB_GETSELCOUNT:
      return LB_ERR;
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
      return s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)),
                           reinterpret_cast<const char*>(lParam), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      int i = s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)),
                            reinterpret_cast<const char*>(lParam), false);
      if (i < 0) return LB_ERR;
      s->current = i;
      EnsureVisible(hwnd, s, i);
      InvalidateRect(hwnd, nullptr, TRUE);
      return i;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wParam);
      if (!s->items.Valid(i) && !(i == 0 && s->items.Count() == 0)) return LB_ERR;
      s->top = i;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case LB_SETCARETINDEX:
      if (!s->items.Valid(static_cast<int>(wParam))) return LB_ERR;
      s->caret = static_cast<int>(wParam);
      return 0;
    case LB_GETCARETINDEX:
      return s->caret;
    case LB_GETITEMHEIGHT:
      return s->itemHeight;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s->itemHeight = LOWORD(lParam);
      return 0;
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || (!s->items.Valid(i) && i != 0)) return LB_ERR;
      RECT c = ClientRectOf(hwnd);
      int y = (i - s->top) * s->itemHeight;
      *r = RECT{0, y, c.right, y + s->itemHeight};
      return 1;
    }
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
