// The single-line edit control: text and selection, limits, ES_NUMBER / ES_READONLY /
// ES_PASSWORD / case styles, typing and caret keys, EN_UPDATE and EN_CHANGE on each
// change, EN_SETFOCUS / EN_KILLFOCUS, EN_MAXTEXT.
#include <algorithm>
#include <cstring>
#include <string>

#include "user/clipboard.h"
#include "user/control_common.h"

namespace kelv::user {

namespace {

constexpr int kMargin = 1;
constexpr size_t kDefaultLimit = 30000;

// State of one control. anchor and caret are byte offsets from 0 to text.size(), and either may be
// the larger; equal values mean there is no selection. Code that needs them in order goes through
// SelMin and SelMax.
struct EditState {
  std::string text;
  size_t anchor = 0;  // selection start (where it was begun)
  size_t caret = 0;   // selection end, where the caret is
  // Applied by ReplaceSelection alone; the initial text and WM_SETTEXT are stored whole, so text
  // can be longer than this.
  size_t limit = kDefaultLimit;
  // Set by the user's edits, not by EM_REPLACESEL; WM_SETTEXT clears it and EM_SETMODIFY sets it
  // either way.
  bool modified = false;
  bool focused = false;
  // True while a drag selection started by a button press is running.
  bool mouseDown = false;
  // Zero shows the text itself; any other value is drawn in place of each character.
  char password = 0;
  HFONT font = nullptr;
  int scroll = 0;  // pixels of text scrolled out at the left
  int leftMargin = kMargin;
  int rightMargin = kMargin;

  // The edit keeps its text here, not in the window.
  static constexpr bool kOwnText = true;
  explicit EditState(const CREATESTRUCTA* create) {
    // The name may be a resource number in pointer form, which must not be read as a string.
    if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName)) text = create->lpszName;
    if (create && (create->style & ES_PASSWORD)) password = '*';
  }
};

// Returns a reference, so OnCopy can assign through it and OnPaste reads the same string.
std::string& Clipboard() {
  return ClipboardText();
}

size_t SelMin(const EditState* s) {
  return std::min(s->anchor, s->caret);
}
size_t SelMax(const EditState* s) {
  return std::max(s->anchor, s->caret);
}

// The masked string is as long as the text, so offsets into one are valid in the other. Measuring
// and painting rely on this.
std::string Shown(const EditState* s) {
  return s->password ? std::string(s->text.size(), s->password) : s->text;
}

// Pixel width of the first n characters as shown.
int WidthOf(HWND hwnd, const EditState* s, size_t n) {
  // Borrows a DC for each measurement, so this also works outside painting. The control's font has
  // to be selected before measuring, or the widths would not match what Paint draws.
  HDC hdc = GetDC(hwnd);
  SelectControlFont(hdc, s->font);
  std::string shown = Shown(s);
  SIZE size{};
  GetTextExtentPoint32A(hdc, shown.c_str(), static_cast<int>(std::min(n, shown.size())), &size);
  ReleaseDC(hwnd, hdc);
  return size.cx;
}

int TextAreaWidth(HWND hwnd, const EditState* s) {
  RECT r = ClientRectOf(hwnd);
  // Margins wider than the client area give 0, not a negative width.
  return std::max(0, static_cast<int>(r.right - r.left) - s->leftMargin - s->rightMargin);
}

// Shifts the text just far enough to bring the caret into the text area. With a width of 100 and
// the caret at 130, scroll becomes 30; moving the caret to 10 then brings scroll down to 10.
void KeepCaretVisible(HWND hwnd, EditState* s) {
  int x = WidthOf(hwnd, s, s->caret);
  int width = TextAreaWidth(hwnd, s);
  if (x - s->scroll > width) s->scroll = x - width;
  if (x < s->scroll) s->scroll = x;
  if (s->scroll < 0) s->scroll = 0;
}

void Changed(HWND hwnd, EditState* s) {
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, EN_UPDATE);
  // The parent may destroy the control while handling EN_UPDATE, so the handle is tested before
  // the second notice.
  if (IsWindow(hwnd)) NotifyParentCommand(hwnd, EN_CHANGE);
}

// Replaces the selection with text as far as the limit and width allow; returns false
// when nothing could be inserted.
bool ReplaceSelection(HWND hwnd, EditState* s, const std::string& insert, bool user) {
  // Typing, deleting, pasting and EM_REPLACESEL all end here. An empty insert simply deletes the
  // selection, and user decides whether the modified flag is set.
  size_t from = SelMin(s);
  size_t to = SelMax(s);
  std::string kept = insert;
  // The selected characters are about to go, so they don't count against the limit: limit 10, 8
  // characters and 3 selected leave room for 5. Comparing before subtracting keeps the unsigned
  // result from wrapping when the text is already over the limit.
  size_t room =
      s->limit > s->text.size() - (to - from) ? s->limit - (s->text.size() - (to - from)) : 0;
  bool truncated = false;
  if (kept.size() > room) {
    kept.resize(room);
    truncated = true;
  }
  std::string next = s->text.substr(0, from) + kept + s->text.substr(to);
  DWORD style = StyleOf(hwnd);
  // A pure deletion skips this check, so text that is already too wide can still be shortened.
  if (!(style & ES_AUTOHSCROLL) && !kept.empty()) {
    // Without automatic scrolling the text must fit the control.
    std::string saved = s->text;
    // WidthOf measures the text held in the state, with masking applied, so the candidate is put
    // there for the measurement and the old text is put back whatever the result.
    s->text = next;
    bool fits = WidthOf(hwnd, s, next.size()) <= TextAreaWidth(hwnd, s);
    s->text = saved;
    if (!fits) {
      NotifyParentCommand(hwnd, EN_MAXTEXT);
      return false;
    }
  }
  // When not one character fits, the selection is left as it was instead of being deleted for
  // nothing.
  if (truncated && kept.empty() && !insert.empty()) {
    NotifyParentCommand(hwnd, EN_MAXTEXT);
    return false;
  }
  // Compared before the assignment. Replacing a selection with identical text moves the caret but
  // sends no EN_UPDATE or EN_CHANGE.
  bool changed = next != s->text;
  s->text = next;
  // The selection collapses behind the inserted text. This comes before Changed, which scrolls to
  // the caret and lets the parent look at the new state.
  s->anchor = s->caret = from + kept.size();
  if (user && changed) s->modified = true;
  if (changed) Changed(hwnd, s);
  // A partly inserted text counts as success, and EN_MAXTEXT follows the change notices.
  if (truncated) NotifyParentCommand(hwnd, EN_MAXTEXT);
  return true;
}

size_t CharAt(HWND hwnd, EditState* s, int x) {
  // Converts the client coordinate to pixels from the start of the text, undoing margin and
  // scroll.
  int target = x - s->leftMargin + s->scroll;
  size_t best = 0;
  int bestDist = 1 << 30;
  // The loop includes text.size(), because the place behind the last character is a valid caret
  // position. With boundaries at 0, 8 and 16, target 13 is 13, 5 and 3 away and gives 2. A tie
  // keeps the smaller index.
  for (size_t i = 0; i <= s->text.size(); ++i) {
    int d = std::abs(WidthOf(hwnd, s, i) - target);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

void OnChar(HWND hwnd, EditState* s, char c) {
  DWORD style = StyleOf(hwnd);
  if (style & ES_READONLY) {
    MessageBeep(0);
    return;
  }
  if (c == '\b') {
    // With nothing selected, the character before the caret is selected first, so the shared
    // replacement deletes it. At the start of the text there is nothing to delete.
    if (SelMin(s) == SelMax(s)) {
      if (s->caret == 0) return;
      s->anchor = s->caret - 1;
    }
    ReplaceSelection(hwnd, s, "", true);
    return;
  }
  // Compared as unsigned, so characters from 0x80 up are not taken for negative values and dropped
  // with the control codes. Those codes, such as the ones for Enter, Tab and Ctrl letters, are
  // never inserted.
  auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) return;
  if ((style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
    MessageBeep(0);
    return;
  }
  if ((style & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if ((style & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  ReplaceSelection(hwnd, s, std::string(1, c), true);
}

void MoveCaret(HWND hwnd, EditState* s, size_t to, bool extend) {
  // Clamping here lets callers pass caret + 1 at the end of the text. Without extend the anchor
  // follows the caret, which removes the selection.
  s->caret = std::min(to, s->text.size());
  if (!extend) s->anchor = s->caret;
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnKeyDown(HWND hwnd, EditState* s, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  bool control = GetKeyState(VK_CONTROL) & 0x8000;
  switch (vk) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses a selection to its edge and moves no further:
      // from a selection of 2 to 5, Left goes to 2 and Right to 5.
      if (!shift && SelMin(s) != SelMax(s)) {
        MoveCaret(hwnd, s, SelMin(s), false);
      } else {
        // The offset is unsigned, so stepping left from 0 would wrap to a huge value and be
        // clamped to the end of the text.
        MoveCaret(hwnd, s, s->caret ? s->caret - 1 : 0, shift);
      }
      break;
    case VK_RIGHT:
      if (!shift && SelMin(s) != SelMax(s)) {
        MoveCaret(hwnd, s, SelMax(s), false);
      } else {
        MoveCaret(hwnd, s, s->caret + 1, shift);
      }
      break;
    case VK_HOME:
      MoveCaret(hwnd, s, 0, shift);
      break;
    case VK_END:
      MoveCaret(hwnd, s, s->text.size(), shift);
      break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (shift) {
        SendMessageA(hwnd, WM_CUT, 0, 0);
        break;
      }
      // With no selection, the character after the caret becomes the selection; at the end of the
      // text nothing happens.
      if (SelMin(s) == SelMax(s)) {
        if (s->caret >= s->text.size()) break;
        s->anchor = s->caret + 1;
      }
      ReplaceSelection(hwnd, s, "", true);
      break;
    case VK_INSERT:
      if (control) SendMessageA(hwnd, WM_COPY, 0, 0);
      if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
      break;
    default:
      break;
  }
}

void Paint(HWND hwnd, EditState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  bool disabled = style & WS_DISABLED;
  bool readOnly = style & ES_READONLY;
  // The text colour is read after this call because the parent may set it in the DC while
  // answering the WM_CTLCOLOR message. Disabled and read-only controls ask for the static colours.
  COLORREF back =
      ControlBackground(hwnd, hdc, disabled || readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  COLORREF textColor = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(hdc);
  RECT r = ClientRectOf(hwnd);
  FillSolid(dc, r, back);
  SelectControlFont(hdc, s->font);
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  std::string shown = Shown(s);
  int width = WidthOf(hwnd, s, shown.size());
  int area = TextAreaWidth(hwnd, s);
  int x = s->leftMargin - s->scroll;
  UINT align = style & 3;
  // Alignment applies just while the text is narrower than the area; otherwise the scrolled
  // position stands. With margin 1, area 100 and width 40, centred text starts at 31 and
  // right-aligned text at 61.
  if (align == ES_CENTER && width < area) x = s->leftMargin + (area - width) / 2;
  if (align == ES_RIGHT && width < area) x = s->leftMargin + area - width;
  int y = std::max(0, static_cast<int>((r.bottom - r.top) - tm.tmHeight) / 2);
  // Scrolled text starts at a negative x, so drawing is confined to the area between the margins.
  ClipScope clip(dc, RECT{r.left + s->leftMargin, r.top, r.right - s->rightMargin, r.bottom});
  DrawTextRun(dc, x, y, shown.c_str(), static_cast<int>(shown.size()), textColor);
  bool showSelection = s->focused || (style & ES_NOHIDESEL);
  if (showSelection && SelMin(s) != SelMax(s)) {
    int x0 = x + WidthOf(hwnd, s, SelMin(s));
    int x1 = x + WidthOf(hwnd, s, SelMax(s));
    // The highlight covers the text drawn above, so the selected part is drawn once more on top in
    // its own colour.
    FillSolid(dc, RECT{x0, y, x1, y + tm.tmHeight}, GetSysColor(COLOR_HIGHLIGHT));
    std::string part = shown.substr(SelMin(s), SelMax(s) - SelMin(s));
    DrawTextRun(dc, x0, y, part.c_str(), static_cast<int>(part.size()),
                GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  // The caret is a bar one pixel wide painted last, so neither text nor highlight hides it.
  // Changing it therefore needs a repaint.
  if (s->focused && !readOnly) {
    int cx = x + WidthOf(hwnd, s, s->caret);
    FillSolid(dc, RECT{cx, y, cx + 1, y + tm.tmHeight}, GetSysColor(COLOR_WINDOWTEXT));
  }
}

// ---- message handlers ---------------------------------------------------------------

// New text puts the caret at the start and clears the modified flag.
LRESULT OnSetText(HWND hwnd, EditState* s, const char* text) {
  s->text = text ? text : "";
  s->anchor = s->caret = 0;
  s->scroll = 0;
  s->modified = false;
  // Notices go out for text set by the program too, even when it equals the old text.
  Changed(hwnd, s);
  return TRUE;
}

// Copies as much as fits with its terminating zero; answers the characters copied.
LRESULT OnGetText(const EditState* s, size_t capacity, char* buffer) {
  // Zero capacity must be refused, since capacity - 1 would wrap. With 5 characters and a capacity
  // of 4, three are copied and the zero takes the last place.
  if (!buffer || capacity == 0) return 0;
  size_t n = std::min(s->text.size(), capacity - 1);
  std::memcpy(buffer, s->text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT OnGetDlgCode(HWND hwnd) {
  // Tells the dialog manager to leave characters and arrow keys to the control, and that EM_SETSEL
  // works on it.
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (StyleOf(hwnd) & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
  return code;
}

void OnSetFocus(HWND hwnd, EditState* s) {
  s->focused = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, EN_SETFOCUS);
}

void OnKillFocus(HWND hwnd, EditState* s) {
  s->focused = false;
  s->mouseDown = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, EN_KILLFOCUS);
}

void OnEnable(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A click puts the caret at the nearest character (Shift extends the selection); a
// double click selects everything. Either starts a drag selection.
void OnLButtonDown(HWND hwnd, EditState* s, POINT p, bool shift, bool doubleClick) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // SetFocus sends messages whose handlers may destroy this window, so it is tested before going
  // on.
  if (!IsWindow(hwnd)) return;
  size_t at = CharAt(hwnd, s, p.x);
  if (doubleClick) {
    s->anchor = 0;
    s->caret = s->text.size();
  } else {
    MoveCaret(hwnd, s, at, shift);
  }
  s->mouseDown = true;
  SetCapture(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnMouseMove(HWND hwnd, EditState* s, POINT p) {
  // Extending keeps the anchor where the button went down, so the selection can grow to either
  // side of it.
  if (s->mouseDown && GetCapture() == hwnd) MoveCaret(hwnd, s, CharAt(hwnd, s, p.x), true);
}

void OnLButtonUp(EditState* s) {
  // Capture is released only when a drag began here; a stray button-up must not take it from
  // another window.
  if (!s->mouseDown) return;
  s->mouseDown = false;
  ReleaseCapture();
}

// The selection in both pointers; the answer packs it in two words, -1 past 0xFFFF.
LRESULT OnGetSel(const EditState* s, DWORD* start, DWORD* end) {
  DWORD a = static_cast<DWORD>(SelMin(s));
  DWORD b = static_cast<DWORD>(SelMax(s));
  if (start) *start = a;
  if (end) *end = b;
  if (a > 0xFFFF || b > 0xFFFF) return -1;
  // The lower offset goes into the low word whichever way the selection was made: 2 to 5 gives
  // 0x00050002.
  return MAKELRESULT(a, b);
}

// A negative start removes the selection; a negative end selects to the end.
void OnSetSel(HWND hwnd, EditState* s, int start, int end) {
  size_t len = s->text.size();
  if (start < 0) {
    s->anchor = s->caret;
  } else {
    // A start greater than end is kept that way, leaving the caret at the left of the selection.
    // Both values are cut to the text length, and 0 with -1 selects everything.
    s->anchor = std::min(static_cast<size_t>(start), len);
    s->caret = end < 0 ? len : std::min(static_cast<size_t>(end), len);
  }
  KeepCaretVisible(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnReplaceSel(HWND hwnd, EditState* s, const char* text) {
  // Goes ahead on a read-only control too, since ES_READONLY is tested in the user's editing paths
  // and not in ReplaceSelection.
  ReplaceSelection(hwnd, s, text ? text : "", false);
}

// A limit of 0 means the largest there is.
void OnLimitText(EditState* s, size_t limit) {
  // Text already longer than the new limit is not cut.
  s->limit = limit ? limit : 0x7FFFFFFE;
}

LRESULT OnSetReadOnly(HWND hwnd, bool readOnly) {
  LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  // The style bit is the sole record of this state; typing, deleting, pasting and painting read it
  // afresh each time.
  SetWindowLongA(hwnd, GWL_STYLE, readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// Line 0 (or the caret's line, -1) starts at 0; there is no other line.
LRESULT OnLineIndex(intptr_t line) {
  return line <= 0 ? 0 : -1;
}

// EM_GETLINE: the buffer's first word holds its capacity; the line is not terminated.
LRESULT OnGetLine(const EditState* s, WPARAM line, char* buffer) {
  if (!buffer || line != 0) return 0;
  WORD capacity;
  // The capacity has to be read before the text overwrites it. memcpy is used because a char
  // buffer need not be aligned for a WORD.
  std::memcpy(&capacity, buffer, sizeof capacity);
  size_t n = std::min(s->text.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, s->text.data(), n);
  return static_cast<LRESULT>(n);
}

void OnSetPasswordChar(HWND hwnd, EditState* s, char c) {
  s->password = c;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// EC_LEFTMARGIN (1) and EC_RIGHTMARGIN (2) say which of the two words to take.
void OnSetMargins(HWND hwnd, EditState* s, WPARAM which, WORD left, WORD right) {
  if (which & 1) s->leftMargin = left;
  if (which & 2) s->rightMargin = right;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnGetRect(HWND hwnd, const EditState* s, RECT* out) {
  if (!out) return;
  *out = ClientRectOf(hwnd);
  out->left += s->leftMargin;
  out->right -= s->rightMargin;
}

void OnClear(HWND hwnd, EditState* s) {
  if (!(StyleOf(hwnd) & ES_READONLY) && SelMin(s) != SelMax(s)) ReplaceSelection(hwnd, s, "", true);
}

// A password never leaves the control.
void OnCopy(const EditState* s) {
  // Without a selection the clipboard keeps what it had.
  if (SelMin(s) != SelMax(s) && !s->password)
    Clipboard() = s->text.substr(SelMin(s), SelMax(s) - SelMin(s));
}

void OnCut(HWND hwnd) {
  // Copying has to come first, since WM_CLEAR removes the selection. On a read-only control
  // WM_CLEAR does nothing, so the text stays.
  SendMessageA(hwnd, WM_COPY, 0, 0);
  SendMessageA(hwnd, WM_CLEAR, 0, 0);
}

void OnPaste(HWND hwnd, EditState* s) {
  if (!(StyleOf(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, Clipboard(), true);
}

}  // namespace

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<EditState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<EditState>(hwnd);
  // A window without state gets default handling, so the handlers below can rely on s not being
  // null.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
      return OnSetText(hwnd, s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return OnGetText(s, static_cast<size_t>(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case WM_SETFONT:
      return SetControlFont(hwnd, &s->font, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE:
      return OnGetDlgCode(hwnd);
    case WM_SETFOCUS:
      OnSetFocus(hwnd, s);
      return 0;
    case WM_KILLFOCUS:
      OnKillFocus(hwnd, s);
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnLButtonDown(hwnd, s, PointOf(lParam), (wParam & MK_SHIFT) != 0, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(s);
      return 0;
    case WM_CAPTURECHANGED:
      s->mouseDown = false;
      return 0;
    case WM_CHAR:
      OnChar(hwnd, s, static_cast<char>(wParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case EM_GETSEL:
      return OnGetSel(s, reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case EM_SETSEL:
      // The casts turn the unsigned parameter back into a signed number, so that -1 reaches
      // OnSetSel as negative.
      OnSetSel(hwnd, s, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_REPLACESEL:
      OnReplaceSel(hwnd, s, reinterpret_cast<const char*>(lParam));
      return 0;
    case EM_LIMITTEXT:
      OnLimitText(s, static_cast<size_t>(wParam));
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_SETREADONLY:
      return OnSetReadOnly(hwnd, wParam != 0);
    case EM_GETMODIFY:
      return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      return 1;
    case EM_LINEINDEX:
      return OnLineIndex(static_cast<intptr_t>(wParam));
    case EM_LINELENGTH:
      // There is a single line, so the character index in wParam is ignored.
      return static_cast<LRESULT>(s->text.size());
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
      return 0;
    case EM_GETLINE:
      return OnGetLine(s, wParam, reinterpret_cast<char*>(lParam));
    case EM_CANUNDO:
    case EM_UNDO:
      return FALSE;
    case EM_EMPTYUNDOBUFFER:
    case EM_SCROLLCARET:
      return 0;
    case EM_SETPASSWORDCHAR:
      OnSetPasswordChar(hwnd, s, static_cast<char>(wParam));
      return 0;
    case EM_GETPASSWORDCHAR:
      // Going through unsigned char keeps a character from 0x80 up from being returned as a
      // negative number.
      return static_cast<unsigned char>(s->password);
    case EM_SETMARGINS:
      OnSetMargins(hwnd, s, wParam, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case EM_GETMARGINS:
      return MAKELRESULT(s->leftMargin, s->rightMargin);
    case EM_GETRECT:
      OnGetRect(hwnd, s, reinterpret_cast<RECT*>(lParam));
      return 0;
    case WM_CLEAR:
      OnClear(hwnd, s);
      return 0;
    case WM_COPY:
      OnCopy(s);
      return 0;
    case WM_CUT:
      OnCut(hwnd);
      return 0;
    case WM_PASTE:
      OnPaste(hwnd, s);
      return 0;
    case WM_SIZE:
      // A narrower control could leave the caret outside the text area.
      KeepCaretVisible(hwnd, s);
      return 0;
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
