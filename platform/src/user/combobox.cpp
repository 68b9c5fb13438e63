// The combo box: CBS_DROPDOWNLIST (a selection field) and CBS_DROPDOWN / CBS_SIMPLE (with
// an edit, id 1001); the list itself is headless. CB_ messages, CBN_ notifications.
#include <algorithm>
#include <cstring>

#include "user/control_common.h"
#include "user/item_list.h"

namespace kelv::user {

namespace {

constexpr int kEditId = 1001;
constexpr int kButtonWidth = 16;

struct ComboState {
  ItemList items;
  int current = -1;
  HFONT font = nullptr;
  HWND edit = nullptr;
  bool dropped = false;
  bool focused = false;
  bool quietEdit = false;  // the combo itself is writing the edit's text
  int itemHeight = 13;
  int droppedHeight = 100;

  // The list drops to the height the control was created with.
  explicit ComboState(const CREATESTRUCTA* create) {
    if (create) droppedHeight = create->cy;
  }
};

bool HasEdit(HWND hwnd) {
  return (StyleOf(hwnd) & 3) != CBS_DROPDOWNLIST;
}

int FieldHeight(const ComboState* s) {
  return s->itemHeight + 8;
}

void MeasureItems(HWND hwnd, ComboState* s) {
  s->itemHeight = ControlFontHeight(hwnd, s->font);
}

void PlaceEdit(HWND hwnd, ComboState* s) {
  if (!s->edit) return;
  RECT r = ClientRectOf(hwnd);
  SetWindowPos(s->edit, nullptr, 3, 3, std::max(0, static_cast<int>(r.right) - 6 - kButtonWidth),
               std::max(0, static_cast<int>(r.bottom) - 6), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Resize(HWND hwnd, ComboState* s) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PlaceEdit(hwnd, s);
}

void SetEditText(ComboState* s, const char* text) {
  if (!s->edit) return;
  s->quietEdit = true;
  SetWindowTextA(s->edit, text);
  SendMessageA(s->edit, EM_SETSEL, 0, -1);
  s->quietEdit = false;
}

void ShowCurrent(HWND hwnd, ComboState* s) {
  if (s->edit)
    SetEditText(s, s->items.Valid(s->current) ? s->items.At(s->current).text.c_str() : "");
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Drop(HWND hwnd, ComboState* s) {
  if (s->dropped) return;
  NotifyParentCommand(hwnd, CBN_DROPDOWN);
  s->dropped = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void CloseUp(HWND hwnd, ComboState* s, bool ok) {
  if (!s->dropped) return;
  NotifyParentCommand(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  s->dropped = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, CBN_CLOSEUP);
}

// A selection the user made: shown, then CBN_SELCHANGE.
void UserSelect(HWND hwnd, ComboState* s, int index) {
  if (!s->items.Valid(index)) return;
  s->current = index;
  ShowCurrent(hwnd, s);
  NotifyParentCommand(hwnd, CBN_SELCHANGE);
}

LRESULT CALLBACK EditSubclass(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR ref) {
  HWND combo = reinterpret_cast<HWND>(ref);
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 ||
                            wParam == VK_PRIOR || wParam == VK_NEXT)) {
    return SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
  }
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(edit, EditSubclass, 1);
  return DefSubclassProc(edit, msg, wParam, lParam);
}

void Paint(HWND hwnd, ComboState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  bool disabled = style & WS_DISABLED;
  RECT r = ClientRectOf(hwnd);
  COLORREF back = ControlBackground(hwnd, hdc, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  COLORREF text = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  RECT edge = r;
  DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillSolid(dc, edge, back);
  RECT button{edge.right - kButtonWidth, edge.top, edge.right, edge.bottom};
  DrawButtonFace(dc, button, s->dropped);
  RECT arrow = button;
  if (s->dropped) OffsetRect(&arrow, 1, 1);
  DrawArrow(dc, arrow, 1, !disabled);
  if (!s->edit) {
    RECT field{edge.left + 1, edge.top + 1, button.left - 1, edge.bottom - 1};
    SelectControlFont(hdc, s->font);
    if (s->focused && !s->dropped) {
      FillSolid(dc, field, GetSysColor(COLOR_HIGHLIGHT));
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (s->items.Valid(s->current)) {
      const std::string& t = s->items.At(s->current).text;
      int y = field.top + (field.bottom - field.top - s->itemHeight) / 2;
      ClipScope clip(dc, field);
      DrawTextRun(dc, field.left + 2, y, t.c_str(), static_cast<int>(t.size()), text);
    }
    if (s->focused && !s->dropped) DrawFocusRect(hdc, &field);
  }
}

LRESULT OnCommand(HWND hwnd, ComboState* s, WPARAM wParam, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) != s->edit || !s->edit) return 0;
  switch (HIWORD(wParam)) {
    case EN_CHANGE:
      if (!s->quietEdit) NotifyParentCommand(hwnd, CBN_EDITCHANGE);
      break;
    case EN_UPDATE:
      if (!s->quietEdit) NotifyParentCommand(hwnd, CBN_EDITUPDATE);
      break;
    case EN_SETFOCUS:
      if (!s->focused) {
        s->focused = true;
        NotifyParentCommand(hwnd, CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS: {
      HWND to = GetFocus();
      if (to != hwnd && s->focused) {
        CloseUp(hwnd, s, false);
        s->focused = false;
        NotifyParentCommand(hwnd, CBN_KILLFOCUS);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace

bool ComboDropped(HWND combo) {
  auto* s = StateOf<ComboState>(combo);
  return s && s->dropped;
}

bool ComboPickItem(HWND combo, int index) {
  auto* s = StateOf<ComboState>(combo);
  if (!s || !s->items.Valid(index)) return false;
  s->current = index;
  ShowCurrent(combo, s);
  CloseUp(combo, s, true);
  if (IsWindow(combo)) NotifyParentCommand(combo, CBN_SELCHANGE);
  return true;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<ComboState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ComboState>(hwnd);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      MeasureItems(hwnd, s);
      if (HasEdit(hwnd)) {
        DWORD es = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        s->edit = CreateWindowExA(0, "Edit", cs && cs->lpszName ? cs->lpszName : "", es, 0, 0, 0, 0,
                                  hwnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                                  nullptr, nullptr);
        if (s->edit) SetWindowSubclass(s->edit, EditSubclass, 1, reinterpret_cast<DWORD_PTR>(hwnd));
      }
      Resize(hwnd, s);
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // The window keeps the height of the selection field; the height asked for is
      // the height of the open list.
      if (wp && !(wp->flags & SWP_NOSIZE) && wp->cy != FieldHeight(s)) {
        s->droppedHeight = wp->cy;
        wp->cy = FieldHeight(s);
      }
      return 0;
    }
    case WM_SIZE:
      PlaceEdit(hwnd, s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) SendMessageA(s->edit, WM_SETFONT, wParam, lParam);
      MeasureItems(hwnd, s);
      Resize(hwnd, s);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParentCommand(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (s->edit) {
        if (reinterpret_cast<HWND>(wParam) != s->edit && s->focused) {
          CloseUp(hwnd, s, false);
          s->focused = false;
          NotifyParentCommand(hwnd, CBN_KILLFOCUS);
        }
        return 0;
      }
      CloseUp(hwnd, s, false);
      s->focused = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      NotifyParentCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, static_cast<BOOL>(wParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_COMMAND:
      return OnCommand(hwnd, s, wParam, lParam);
    case WM_LBUTTONDOWN: {
      HWND target = s->edit ? s->edit : hwnd;
      if (GetFocus() != target) SetFocus(target);
      if (!IsWindow(hwnd)) return 0;
      RECT r = ClientRectOf(hwnd);
      int x = GET_X_LPARAM(lParam);
      bool onButton = x >= r.right - kButtonWidth - 2;
      if (s->edit && !onButton) return 0;
      if (s->dropped) {
        CloseUp(hwnd, s, false);
      } else {
        Drop(hwnd, s);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int n = s->items.Count();
      switch (wParam) {
        case VK_F4:
          if (s->dropped) {
            CloseUp(hwnd, s, true);
          } else {
            Drop(hwnd, s);
          }
          return 0;
        case VK_ESCAPE:
        case VK_RETURN:
          if (s->dropped) CloseUp(hwnd, s, wParam == VK_RETURN);
          return 0;
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: {
          if (n == 0) return 0;
          if (s->edit &&
              (wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_HOME || wParam == VK_END))
            return 0;
          int cur = s->current;
          int next = cur;
          if (wParam == VK_UP || wParam == VK_LEFT) next = cur < 0 ? 0 : cur - 1;
          if (wParam == VK_DOWN || wParam == VK_RIGHT) next = cur < 0 ? 0 : cur + 1;
          if (wParam == VK_PRIOR) next = cur - 8;
          if (wParam == VK_NEXT) next = cur + 8;
          if (wParam == VK_HOME) next = 0;
          if (wParam == VK_END) next = n - 1;
          next = std::clamp(next, 0, n - 1);
          if (next != cur) UserSelect(hwnd, s, next);
          return 0;
        }
        default:
          return 0;
      }
    }
    case WM_CHAR: {
      // A typed letter selects the next item that begins with it.
      if (s->edit || s->items.Count() == 0) return 0;
      char prefix[2] = {static_cast<char>(wParam), 0};
      int i = s->items.Find(s->current, prefix, false);
      if (i >= 0 && i != s->current) UserSelect(hwnd, s, i);
      return 0;
    }
    case WM_SETTEXT:
      if (s->edit) {
        SetEditText(s, reinterpret_cast<const char*>(lParam));
        return TRUE;
      } else {
        int i = s->items.Find(-1, reinterpret_cast<const char*>(lParam), true);
        if (i < 0) return CB_ERR;
        s->current = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
      }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      if (s->edit) return SendMessageA(s->edit, WM_GETTEXT, wParam, lParam);
      std::string t = s->items.Valid(s->current) ? s->items.At(s->current).text : "";
      size_t n = std::min(t.size(), static_cast<size_t>(wParam - 1));
      std::memcpy(buffer, t.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      if (s->edit) return SendMessageA(s->edit, WM_GETTEXTLENGTH, 0, 0);
      return s->items.Valid(s->current) ? static_cast<LRESULT>(s->items.At(s->current).text.size())
                                        : 0;
    case CB_ADDSTRING: {
      int i = s->items.Add(reinterpret_cast<const char*>(lParam), (style & CBS_SORT) != 0);
      s->current = ItemList::SelectionAfterInsert(s->current, i);
      return i;
    }
    case CB_INSERTSTRING: {
      int i = s->items.Insert(static_cast<int>(static_cast<intptr_t>(wParam)),
                              reinterpret_cast<const char*>(lParam));
      if (i < 0) return CB_ERR;
      s->current = ItemList::SelectionAfterInsert(s->current, i);
      return i;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      int left = s->items.Remove(i);
      if (left < 0) return CB_ERR;
      const bool wasCurrent = s->current == i;
      s->current = ItemList::SelectionAfterRemove(s->current, i);
      if (wasCurrent) InvalidateRect(hwnd, nullptr, TRUE);  // the field showed it
      return left;
    }
    case CB_RESETCONTENT:
      s->items.Clear();
      s->current = -1;
      if (s->edit) SetEditText(s, "");
      InvalidateRect(hwnd, nullptr, TRUE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return s->items.Count();
    case CB_SETCURSEL: {
      int i = static_cast<int>(static_cast<intptr_t>(wParam));
      if (!s->items.Valid(i)) {
        s->current = -1;
        ShowCurrent(hwnd, s);
        return CB_ERR;
      }
      s->current = i;
      ShowCurrent(hwnd, s);
      return i;
    }
    case CB_GETCURSEL:
      return s->current;
    case CB_GETLBTEXT:
      return s->items.CopyText(static_cast<int>(wParam), reinterpret_cast<char*>(lParam));
    case CB_GETLBTEXTLEN:
      return s->items.TextLength(static_cast<int>(wParam));
    case CB_GETITEMDATA:
      return s->items.Data(static_cast<int>(wParam));
    case CB_SETITEMDATA:
      return s->items.SetData(static_cast<int>(wParam), lParam);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)),
                           reinterpret_cast<const char*>(lParam), msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING: {
      int i = s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)),
                            reinterpret_cast<const char*>(lParam), false);
      if (i < 0) return CB_ERR;
      s->current = i;
      ShowCurrent(hwnd, s);
      return i;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) {
        Drop(hwnd, s);
      } else {
        CloseUp(hwnd, s, false);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return CB_ERR;
      GetWindowRect(hwnd, r);
      r->bottom = r->top + s->droppedHeight;
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<intptr_t>(wParam) == -1 ? FieldHeight(s) - 6 : s->itemHeight;
    case CB_SETITEMHEIGHT:
      if (static_cast<intptr_t>(wParam) != -1)
        s->itemHeight = std::max<int>(1, static_cast<int>(lParam));
      return CB_OKAY;
    case CB_LIMITTEXT:
      if (!s->edit) return FALSE;
      SendMessageA(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      if (!s->edit) return CB_ERR;
      return SendMessageA(s->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                   static_cast<SHORT>(HIWORD(lParam)));
      return TRUE;
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
