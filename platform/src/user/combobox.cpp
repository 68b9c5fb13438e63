// The combo box: CBS_DROPDOWNLIST (a selection field) and CBS_DROPDOWN / CBS_SIMPLE (with
// an edit, id 1001); the list itself is headless. CB_ messages, CBN_ notifications.
#include <algorithm>
#include <cstring>

#include "user/control_common.h"
#include "user/item_list.h"

namespace kelv::user {

namespace {

// Runs the combo box on a ComboState kept in the window's control slot. ComboBoxProc has the state
// made at WM_NCCREATE, then hands messages to small handlers that change the items, the selection
// and the open flag, repaint, and tell the parent through CBN_ codes. When the style asks for an
// edit, a child window holds the text and the focus: it sends its list keys back to the combo, and
// its EN_ codes return as WM_COMMAND. The open list has no window here, only the flag dropped and
// a height; ComboPickItem stands in for a click on one of its items.
constexpr int kEditId = 1001;
constexpr int kButtonWidth = 16;

// Made at WM_NCCREATE and deleted at WM_NCDESTROY, so a handler that lets the parent run code must
// not touch it if the window may be gone.
struct ComboState {
  ItemList items;
  // Index into items, or -1 with no selection. Insertions and removals shift the items, so their
  // handlers recompute it.
  int current = -1;
  HFONT font = nullptr;
  // Null for a drop-down list. Handlers test this pointer rather than the style, so a failed
  // creation also counts as having no edit.
  HWND edit = nullptr;
  bool dropped = false;
  // With an edit this follows EN_SETFOCUS and EN_KILLFOCUS, and it keeps CBN_SETFOCUS and
  // CBN_KILLFOCUS paired.
  bool focused = false;
  bool quietEdit = false;  // the combo itself is writing the edit's text
  int itemHeight = 13;
  int droppedHeight = 100;

  // The list drops to the height the control was created with.
  explicit ComboState(const CREATESTRUCTA* create) {
    // Read now because Resize, at WM_CREATE, cuts the window down to the selection field.
    if (create) droppedHeight = create->cy;
  }
};

bool HasEdit(HWND hwnd) {
  // The low two style bits hold the kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2, CBS_DROPDOWNLIST 3.
  return (StyleOf(hwnd) & 3) != CBS_DROPDOWNLIST;
}

// The closed control's height: an item height of 13 gives 21. Resize and OnWindowPosChanging must
// agree on it.
int FieldHeight(const ComboState* s) {
  return s->itemHeight + 8;
}

void MeasureItems(HWND hwnd, ComboState* s) {
  s->itemHeight = ControlFontHeight(hwnd, s->font);
}

void PlaceEdit(HWND hwnd, ComboState* s) {
  if (!s->edit) return;
  RECT r = ClientRectOf(hwnd);
  // A 100 by 21 client area gives an edit of 78 by 15 at (3, 3); a very small one gives 0, not a
  // negative size.
  SetWindowPos(s->edit, nullptr, 3, 3, std::max(0, static_cast<int>(r.right) - 6 - kButtonWidth),
               std::max(0, static_cast<int>(r.bottom) - 6), SWP_NOZORDER | SWP_NOACTIVATE);
}

void Resize(HWND hwnd, ComboState* s) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  // The height asked for is exactly FieldHeight, so OnWindowPosChanging does not take it for a new
  // list height.
  SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, FieldHeight(s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Called directly as well as from WM_SIZE, so the edit is laid out even when the size stays the
  // same.
  PlaceEdit(hwnd, s);
}

void SetEditText(ComboState* s, const char* text) {
  if (!s->edit) return;
  // While this is set, OnCommand swallows EN_CHANGE and EN_UPDATE, so the parent hears
  // CBN_EDITCHANGE and CBN_EDITUPDATE only for changes the combo did not make itself.
  s->quietEdit = true;
  SetWindowTextA(s->edit, text);
  // 0 to -1 selects the whole text, so typing replaces it.
  SendMessageA(s->edit, EM_SETSEL, 0, -1);
  s->quietEdit = false;
}

// Brings the display in line with current: no valid selection empties the edit. It sends no CBN_
// code; callers decide on that.
void ShowCurrent(HWND hwnd, ComboState* s) {
  if (s->edit)
    SetEditText(s, s->items.Valid(s->current) ? s->items.At(s->current).text.c_str() : "");
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Drop(HWND hwnd, ComboState* s) {
  if (s->dropped) return;
  // Sent while dropped is still false, so the parent can fill the list before it counts as open.
  NotifyParentCommand(hwnd, CBN_DROPDOWN);
  s->dropped = true;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The parent first hears whether the choice was accepted, with the list still open, and gets
// CBN_CLOSEUP once it is closed. A closed list returns at once, so callers need not check first.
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
  // Sent last, so a parent that asks for CB_GETCURSEL or the text in its handler gets the new
  // item.
  NotifyParentCommand(hwnd, CBN_SELCHANGE);
}

// Sits in front of the edit's own procedure; ref carries the combo's handle, given by OnCreate.
LRESULT CALLBACK EditSubclass(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR ref) {
  HWND combo = reinterpret_cast<HWND>(ref);
  // These keys work the list, so the combo's OnKeyDown gets them and the edit does not. Left,
  // Right, Home and End stay with the edit to move its caret.
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 ||
                            wParam == VK_PRIOR || wParam == VK_NEXT)) {
    return SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
  }
  // Taken off with the same id, 1, that OnCreate used; the message still goes on down the chain.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(edit, EditSubclass, 1);
  return DefSubclassProc(edit, msg, wParam, lParam);
}

void Paint(HWND hwnd, ComboState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  // Returning early still runs EndPaint, through the destructor of paint.
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  bool disabled = style & WS_DISABLED;
  RECT r = ClientRectOf(hwnd);
  // Must come before GetTextColor: the parent may set the DC's text colour while it answers the
  // WM_CTLCOLOR message.
  COLORREF back = ControlBackground(hwnd, hdc, disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  COLORREF text = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  RECT edge = r;
  // BF_ADJUST shrinks edge to the inside of the border, and the button and field are measured from
  // that.
  DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillSolid(dc, edge, back);
  RECT button{edge.right - kButtonWidth, edge.top, edge.right, edge.bottom};
  DrawButtonFace(dc, button, s->dropped);
  RECT arrow = button;
  // The arrow moves one pixel with the pressed button.
  if (s->dropped) OffsetRect(&arrow, 1, 1);
  DrawArrow(dc, arrow, 1, !disabled);
  // With an edit, the child window paints the text itself.
  if (!s->edit) {
    RECT field{edge.left + 1, edge.top + 1, button.left - 1, edge.bottom - 1};
    SelectControlFont(hdc, s->font);
    // The highlight shows only on a closed, focused field.
    if (s->focused && !s->dropped) {
      FillSolid(dc, field, GetSysColor(COLOR_HIGHLIGHT));
      text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (s->items.Valid(s->current)) {
      const std::string& t = s->items.At(s->current).text;
      // Centres the line: in a client area 21 high the field is 15 high, so a 13 pixel line starts
      // 1 pixel below its top.
      int y = field.top + (field.bottom - field.top - s->itemHeight) / 2;
      // Keeps long text off the button; the old clip returns at the end of this block, before the
      // focus rectangle is drawn.
      ClipScope clip(dc, field);
      DrawTextRun(dc, field.left + 2, y, t.c_str(), static_cast<int>(t.size()), text);
    }
    if (s->focused && !s->dropped) DrawFocusRect(hdc, &field);
  }
}

// ---- message handlers ---------------------------------------------------------------

// The edit of a combo box with one is made here, with the combo's text and case styles.
void OnCreate(HWND hwnd, ComboState* s, const CREATESTRUCTA* cs) {
  DWORD style = StyleOf(hwnd);
  // Comes first because Resize takes the field height from itemHeight.
  MeasureItems(hwnd, s);
  if (HasEdit(hwnd)) {
    DWORD es = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    // Made with no size; Resize below gives it its place. A window name given at creation becomes
    // its first text.
    s->edit =
        CreateWindowExA(0, "Edit", cs && cs->lpszName ? cs->lpszName : "", es, 0, 0, 0, 0, hwnd,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (s->edit) SetWindowSubclass(s->edit, EditSubclass, 1, reinterpret_cast<DWORD_PTR>(hwnd));
  }
  Resize(hwnd, s);
}

// The window keeps the height of the selection field; the height asked for is the
// height of the open list.
void OnWindowPosChanging(ComboState* s, WINDOWPOS* wp) {
  if (wp && !(wp->flags & SWP_NOSIZE) && wp->cy != FieldHeight(s)) {
    // With items 13 high, a request for 120 is kept as the list height and the window gets 21. A
    // request for 21 changes nothing.
    s->droppedHeight = wp->cy;
    wp->cy = FieldHeight(s);
  }
}

// The edit takes the font too, and the field the height of its lines.
void OnSetFont(HWND hwnd, ComboState* s, HFONT font, bool redraw) {
  s->font = font;
  if (s->edit) SendMessageA(s->edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
  // Measured before Resize, so that the height it asks for already matches the new FieldHeight and
  // leaves droppedHeight alone.
  MeasureItems(hwnd, s);
  Resize(hwnd, s);
  if (redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// With an edit, the focus goes on to it and its EN_SETFOCUS tells CBN_SETFOCUS.
void OnSetFocus(HWND hwnd, ComboState* s) {
  if (s->edit) {
    SetFocus(s->edit);
    return;
  }
  s->focused = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, CBN_SETFOCUS);
}

// The focus leaving the combo (not just going to its edit) closes the list.
void OnKillFocus(HWND hwnd, ComboState* s, HWND to) {
  if (s->edit) {
    // The window gaining the focus comes from WM_KILLFOCUS and may be null. Passing it to the
    // combo's own edit is not a loss.
    if (to != s->edit && s->focused) {
      CloseUp(hwnd, s, false);
      s->focused = false;
      NotifyParentCommand(hwnd, CBN_KILLFOCUS);
    }
    return;
  }
  // The parent hears of an open list being cancelled and closed before it gets CBN_KILLFOCUS.
  CloseUp(hwnd, s, false);
  s->focused = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, CBN_KILLFOCUS);
}

void OnEnable(HWND hwnd, ComboState* s, BOOL enabled) {
  // The edit is a window of its own and must be enabled or disabled along with the combo.
  if (s->edit) EnableWindow(s->edit, enabled);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// What the edit tells, told again as the combo's own notifications.
void OnCommand(HWND hwnd, ComboState* s, HWND from, WORD code) {
  // The null test matters: a command with no sending window would otherwise match a combo that has
  // no edit.
  if (from != s->edit || !s->edit) return;
  switch (code) {
    case EN_CHANGE:
      if (!s->quietEdit) NotifyParentCommand(hwnd, CBN_EDITCHANGE);
      break;
    case EN_UPDATE:
      if (!s->quietEdit) NotifyParentCommand(hwnd, CBN_EDITUPDATE);
      break;
    case EN_SETFOCUS:
      // Already true when the focus only went to the combo and came back, so the parent gets no
      // second CBN_SETFOCUS.
      if (!s->focused) {
        s->focused = true;
        NotifyParentCommand(hwnd, CBN_SETFOCUS);
      }
      break;
    case EN_KILLFOCUS: {
      // EN_KILLFOCUS does not say where the focus went, so it is asked for. If the combo itself
      // has it, OnSetFocus passes it back to the edit and nothing is reported.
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
}

// A click opens or closes the list; with an edit, only a click on the button does.
void OnLButtonDown(HWND hwnd, ComboState* s, POINT p) {
  HWND target = s->edit ? s->edit : hwnd;
  if (GetFocus() != target) SetFocus(target);
  // SetFocus runs other windows' handlers, which may destroy this combo and s with it.
  if (!IsWindow(hwnd)) return;
  RECT r = ClientRectOf(hwnd);
  // The 2 is the sunken border: in a client area 100 wide the button begins at x = 82, where Paint
  // draws it.
  bool onButton = p.x >= r.right - kButtonWidth - 2;
  if (s->edit && !onButton) return;
  if (s->dropped) {
    CloseUp(hwnd, s, false);
  } else {
    Drop(hwnd, s);
  }
}

// F4 opens and closes the list, Escape and Return close it; the arrows, Page Up / Page
// Down (8 items), Home and End move the selection (the edit keeps the sideways keys).
void OnKeyDown(HWND hwnd, ComboState* s, UINT vk) {
  int n = s->items.Count();
  switch (vk) {
    case VK_F4:
      if (s->dropped) {
        // Closing with F4 accepts the choice, while closing with a click cancels it.
        CloseUp(hwnd, s, true);
      } else {
        Drop(hwnd, s);
      }
      return;
    case VK_ESCAPE:
    case VK_RETURN:
      if (s->dropped) CloseUp(hwnd, s, vk == VK_RETURN);
      return;
    case VK_UP:
    case VK_LEFT:
    case VK_DOWN:
    case VK_RIGHT:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
      // With no items the bounds of the clamp below would be 0 and -1, which std::clamp does not
      // allow.
      if (n == 0) return;
      if (s->edit && (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END)) return;
      int cur = s->current;
      int next = cur;
      // With nothing selected, up and down alike pick the first item.
      if (vk == VK_UP || vk == VK_LEFT) next = cur < 0 ? 0 : cur - 1;
      if (vk == VK_DOWN || vk == VK_RIGHT) next = cur < 0 ? 0 : cur + 1;
      if (vk == VK_PRIOR) next = cur - 8;
      if (vk == VK_NEXT) next = cur + 8;
      if (vk == VK_HOME) next = 0;
      if (vk == VK_END) next = n - 1;
      // With 10 items and item 5 selected, Page Down gives 13, which becomes 9. Up from item 0
      // gives -1, which becomes 0.
      next = std::clamp(next, 0, n - 1);
      // A key pressed at the end of the list changes nothing and sends no CBN_SELCHANGE.
      if (next != cur) UserSelect(hwnd, s, next);
      return;
    }
    default:
      return;
  }
}

// A typed letter selects the next item that begins with it.
void OnChar(HWND hwnd, ComboState* s, char c) {
  if (s->edit || s->items.Count() == 0) return;
  // Find takes a string, so the letter becomes a prefix of one character.
  char prefix[2] = {c, 0};
  int i = s->items.Find(s->current, prefix, false);
  if (i >= 0 && i != s->current) UserSelect(hwnd, s, i);
}

// Without an edit the text must name an item, which becomes the selection.
LRESULT OnSetText(HWND hwnd, ComboState* s, const char* text) {
  if (s->edit) {
    SetEditText(s, text);
    return TRUE;
  }
  int i = s->items.Find(-1, text, true);
  // Text that names no item leaves the old selection in place.
  if (i < 0) return CB_ERR;
  s->current = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetText(ComboState* s, size_t capacity, char* buffer) {
  // Without room for the terminating zero nothing is written.
  if (!buffer || capacity == 0) return 0;
  if (s->edit) return SendMessageA(s->edit, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer));
  std::string t = s->items.Valid(s->current) ? s->items.At(s->current).text : "";
  // The capacity counts the terminating zero: "Hello" into 4 bytes gives "Hel" and the answer 3.
  size_t n = std::min(t.size(), capacity - 1);
  std::memcpy(buffer, t.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT OnGetTextLength(ComboState* s) {
  if (s->edit) return SendMessageA(s->edit, WM_GETTEXTLENGTH, 0, 0);
  return s->items.Valid(s->current) ? static_cast<LRESULT>(s->items.At(s->current).text.size()) : 0;
}

LRESULT OnAddString(HWND hwnd, ComboState* s, const char* text) {
  // Under CBS_SORT the item may land anywhere, so its index comes from Add and the selection is
  // recomputed from that.
  int i = s->items.Add(text, (StyleOf(hwnd) & CBS_SORT) != 0);
  s->current = ItemList::SelectionAfterInsert(s->current, i);
  return i;
}

// Puts the item at the index asked for and does not look at CBS_SORT.
LRESULT OnInsertString(ComboState* s, int index, const char* text) {
  int i = s->items.Insert(index, text);
  if (i < 0) return CB_ERR;
  s->current = ItemList::SelectionAfterInsert(s->current, i);
  return i;
}

LRESULT OnDeleteString(HWND hwnd, ComboState* s, int index) {
  int left = s->items.Remove(index);
  if (left < 0) return CB_ERR;
  // Noted before current is recomputed, after which the comparison would no longer tell.
  const bool wasCurrent = s->current == index;
  s->current = ItemList::SelectionAfterRemove(s->current, index);
  if (wasCurrent) InvalidateRect(hwnd, nullptr, TRUE);  // the field showed it
  return left;
}

LRESULT OnResetContent(HWND hwnd, ComboState* s) {
  s->items.Clear();
  s->current = -1;
  // Written quietly, so the parent gets no CBN_EDITCHANGE.
  if (s->edit) SetEditText(s, "");
  InvalidateRect(hwnd, nullptr, TRUE);
  return CB_OKAY;
}

// An index that names no item clears the selection and answers CB_ERR.
LRESULT OnSetCurSel(HWND hwnd, ComboState* s, int index) {
  // Passing -1 to clear the selection therefore answers CB_ERR too, though it did what was asked.
  // No CBN_SELCHANGE is sent, as this is the program's choice and not the user's.
  if (!s->items.Valid(index)) {
    s->current = -1;
    ShowCurrent(hwnd, s);
    return CB_ERR;
  }
  s->current = index;
  ShowCurrent(hwnd, s);
  return index;
}

LRESULT OnSelectString(HWND hwnd, ComboState* s, int start, const char* prefix) {
  int i = s->items.Find(start, prefix, false);
  // No match leaves the selection and the field as they were.
  if (i < 0) return CB_ERR;
  s->current = i;
  ShowCurrent(hwnd, s);
  return i;
}

LRESULT OnShowDropDown(HWND hwnd, ComboState* s, bool show) {
  if (show) {
    Drop(hwnd, s);
  } else {
    // Closing by message counts as cancelled, so the parent gets CBN_SELENDCANCEL before
    // CBN_CLOSEUP.
    CloseUp(hwnd, s, false);
  }
  return TRUE;
}

// The open list's rectangle in screen coordinates, as tall as it drops.
LRESULT OnGetDroppedControlRect(HWND hwnd, const ComboState* s, RECT* out) {
  if (!out) return CB_ERR;
  GetWindowRect(hwnd, out);
  // Measured from the top of the window, so it takes in the field: a top of 200 and a height of
  // 100 give a bottom of 300.
  out->bottom = out->top + s->droppedHeight;
  return CB_OKAY;
}

// Item -1 is the selection field.
LRESULT OnGetItemHeight(const ComboState* s, intptr_t item) {
  // The field answers the height PlaceEdit gives the edit: 15 when items are 13 high.
  return item == -1 ? FieldHeight(s) - 6 : s->itemHeight;
}

LRESULT OnSetItemHeight(ComboState* s, intptr_t item, int height) {
  // At least 1, the same floor ControlFontHeight keeps.
  if (item != -1) s->itemHeight = std::max<int>(1, height);
  return CB_OKAY;
}

// The edit messages answer for the combo's edit; a drop-down list has none.
LRESULT OnLimitText(ComboState* s, WPARAM limit) {
  if (!s->edit) return FALSE;
  SendMessageA(s->edit, EM_LIMITTEXT, limit, 0);
  return TRUE;
}

LRESULT OnGetEditSel(ComboState* s, DWORD* start, DWORD* end) {
  if (!s->edit) return CB_ERR;
  return SendMessageA(s->edit, EM_GETSEL, reinterpret_cast<WPARAM>(start),
                      reinterpret_cast<LPARAM>(end));
}

LRESULT OnSetEditSel(ComboState* s, int start, int end) {
  if (!s->edit) return CB_ERR;
  SendMessageA(s->edit, EM_SETSEL, static_cast<WPARAM>(start), end);
  return TRUE;
}

}  // namespace

bool ComboDropped(HWND combo) {
  auto* s = StateOf<ComboState>(combo);
  // A window without state, before WM_NCCREATE or after WM_NCDESTROY, counts as closed.
  return s && s->dropped;
}

// Does what a click on an item does, in the order the parent sees it: the item is shown,
// CBN_SELENDOK and CBN_CLOSEUP go out if the list was open, then CBN_SELCHANGE. False means the
// index named no item or the window has no state.
bool ComboPickItem(HWND combo, int index) {
  auto* s = StateOf<ComboState>(combo);
  if (!s || !s->items.Valid(index)) return false;
  s->current = index;
  ShowCurrent(combo, s);
  CloseUp(combo, s, true);
  // The parent may have destroyed the combo while handling the closing notifications; s is not
  // used past this point.
  if (IsWindow(combo)) NotifyParentCommand(combo, CBN_SELCHANGE);
  return true;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Comes first, because at WM_NCCREATE there is no state to look up yet.
  if (LRESULT r; ControlStateMessage<ComboState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<ComboState>(hwnd);
  // Messages can arrive before the state is made or after it is deleted.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Holds text only for the messages that pass a string; the other cases cast lParam for
  // themselves.
  const auto* text = reinterpret_cast<const char*>(lParam);
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd, s, reinterpret_cast<const CREATESTRUCTA*>(lParam));
      return 0;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(s, reinterpret_cast<WINDOWPOS*>(lParam));
      return 0;
    case WM_SIZE:
      PlaceEdit(hwnd, s);
      return 0;
    case WM_SETFONT:
      OnSetFont(hwnd, s, reinterpret_cast<HFONT>(wParam), lParam != 0);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      // Asks a dialog to leave the arrow keys and characters to the control instead of using them
      // for navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      OnSetFocus(hwnd, s);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(hwnd, s, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd, s, static_cast<BOOL>(wParam));
      return 0;
    case WM_COMMAND:
      OnCommand(hwnd, s, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      OnChar(hwnd, s, static_cast<char>(wParam));
      return 0;
    case WM_SETTEXT:
      return OnSetText(hwnd, s, text);
    case WM_GETTEXT:
      return OnGetText(s, static_cast<size_t>(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return OnGetTextLength(s);
    case CB_ADDSTRING:
      return OnAddString(hwnd, s, text);
    case CB_INSERTSTRING:
      // The index is signed, as -1 has a meaning of its own in this message.
      return OnInsertString(s, static_cast<int>(static_cast<intptr_t>(wParam)), text);
    case CB_DELETESTRING:
      return OnDeleteString(hwnd, s, static_cast<int>(wParam));
    case CB_RESETCONTENT:
      return OnResetContent(hwnd, s);
    case CB_GETCOUNT:
      return s->items.Count();
    case CB_SETCURSEL:
      return OnSetCurSel(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)));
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
      return s->items.Find(static_cast<int>(static_cast<intptr_t>(wParam)), text,
                           msg == CB_FINDSTRINGEXACT);
    case CB_SELECTSTRING:
      return OnSelectString(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)), text);
    case CB_SHOWDROPDOWN:
      return OnShowDropDown(hwnd, s, wParam != 0);
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      return OnGetDroppedControlRect(hwnd, s, reinterpret_cast<RECT*>(lParam));
    case CB_GETITEMHEIGHT:
      return OnGetItemHeight(s, static_cast<intptr_t>(wParam));
    case CB_SETITEMHEIGHT:
      return OnSetItemHeight(s, static_cast<intptr_t>(wParam), static_cast<int>(lParam));
    case CB_LIMITTEXT:
      return OnLimitText(s, wParam);
    case CB_GETEDITSEL:
      return OnGetEditSel(s, reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case CB_SETEDITSEL:
      // The two ends come packed as 16-bit halves; the SHORT casts turn 0xFFFF back into -1.
      return OnSetEditSel(s, static_cast<SHORT>(LOWORD(lParam)),
                          static_cast<SHORT>(HIWORD(lParam)));
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
