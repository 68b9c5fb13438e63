// The rich-edit control "RichEdit20W": a document of formatted characters and aligned
// paragraphs, the selection and its formats (mixed states cleared from the masks), RTF
// and plain text streamed in and out, typing, caret keys, the clipboard, clicks placed
// by glyph advances, and EN_SELCHANGE / EN_CHANGE as the event mask asks.
#include <algorithm>
#include <cstring>
#include <string>

#include "user/clipboard.h"
#include "user/control_common.h"
#include "user/richedit_document.h"

namespace kelv::user {

namespace {

// Streams are read in pieces of this size; the document holds at most kMaxText bytes.
constexpr LONG kStreamChunk = 4096;
// The limit a new control starts with, counted in cells, and the one EM_EXLIMITTEXT restores when
// it is given zero or a negative value.
constexpr size_t kDefaultLimit = 32767;
constexpr size_t kMaxText = 1 << 24;

// Anchor and caret are boundaries between cells, from 0 to cells.size(). The anchor is the fixed
// end of the selection and the caret the moving one, so either may be the larger; equal values
// mean an empty selection.
struct RichEditState {
  RichDocument doc;
  RichFormat defaultFormat;
  size_t anchor = 0;
  size_t caret = 0;
  DWORD eventMask = ENM_NONE;
  size_t limit = kDefaultLimit;
  bool hideSelection = false;
  bool focused = false;
  bool modified = false;
  bool hasInsertFormat = false;  // a format set on an empty selection, for the next typing
  // Holds a meaningful value only while hasInsertFormat is set; SetSelection and ReplaceCells drop
  // it by clearing that flag.
  RichFormat insertFormat;
  HFONT font = nullptr;
  bool dragging = false;  // the left button went down in the control
  // No real selection has negative ends, so the first call of NotifySelection never counts as a
  // repeat.
  CHARRANGE lastNotified{-2, -2};

  static constexpr bool kOwnText = true;
  // Cells refer to their format by an index into doc.formats, so the default format is registered
  // before any text arrives.
  explicit RichEditState(const CREATESTRUCTA*) { doc.Intern(defaultFormat); }
};

// With the anchor at 7 and the caret at 3, SelMin gives 3 and SelMax gives 7; the selected cells
// are 3 to 6, the upper end being exclusive.
size_t SelMin(const RichEditState* s) {
  return std::min(s->anchor, s->caret);
}
size_t SelMax(const RichEditState* s) {
  return std::max(s->anchor, s->caret);
}

// The format typing at the caret takes: a pending one, else the character before it,
// else the one after it, else the default.
RichFormat InsertionFormat(const RichEditState* s) {
  if (s->hasInsertFormat) return s->insertFormat;
  const auto& cells = s->doc.cells;
  // For a selection of 5..9 this looks at cell 4, the one before the selection, so typed text
  // continues the format to its left. Only at position 0 does the cell that follows decide.
  size_t at = SelMin(s);
  if (at > 0 && at <= cells.size()) return s->doc.formats[cells[at - 1].format];
  if (at < cells.size()) return s->doc.formats[cells[at].format];
  return s->defaultFormat;
}

// The new range is remembered even when the parent has not asked for EN_SELCHANGE, so turning the
// event on later does not report an old move. Swapping anchor and caret leaves the range equal and
// is not reported.
void NotifySelection(HWND hwnd, RichEditState* s) {
  CHARRANGE now{static_cast<LONG>(SelMin(s)), static_cast<LONG>(SelMax(s))};
  if (now.cpMin == s->lastNotified.cpMin && now.cpMax == s->lastNotified.cpMax) return;
  s->lastNotified = now;
  if (!(s->eventMask & ENM_SELCHANGE)) return;
  SELCHANGE change{};
  change.chrg = now;
  change.seltyp = now.cpMin == now.cpMax ? SEL_EMPTY : SEL_TEXT;
  NotifyParent(hwnd, &change.nmhdr, EN_SELCHANGE);
}

void NotifyChange(HWND hwnd, RichEditState* s) {
  InvalidateRect(hwnd, nullptr, TRUE);
  if (s->eventMask & ENM_CHANGE) NotifyParentCommand(hwnd, EN_CHANGE);
}

// Positions past the end are clamped here, so callers may pass unchecked ones. Any selection call,
// even one that leaves the caret where it was, discards the pending insert format.
void SetSelection(HWND hwnd, RichEditState* s, size_t anchor, size_t caret) {
  size_t n = s->doc.cells.size();
  s->anchor = std::min(anchor, n);
  s->caret = std::min(caret, n);
  s->hasInsertFormat = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifySelection(hwnd, s);
}

// Replaces the selection with cells; the caret goes after them.
void ReplaceCells(HWND hwnd, RichEditState* s, const std::vector<RichCell>& insert, bool user) {
  auto& cells = s->doc.cells;
  size_t from = SelMin(s), to = SelMax(s);
  // Room is what the limit leaves once the selection is gone: with a limit of 100, 98 cells and 5
  // of them selected, 93 remain and 7 fit. When the remainder already reaches the limit the answer
  // is 0, since the unsigned subtraction would wrap to a huge number.
  size_t room = s->limit > cells.size() - (to - from) ? s->limit - (cells.size() - (to - from)) : 0;
  // Cells that do not fit are dropped from the end of the insertion; the selection is erased even
  // when nothing fits.
  size_t count = std::min(insert.size(), room);
  cells.erase(cells.begin() + static_cast<ptrdiff_t>(from),
              cells.begin() + static_cast<ptrdiff_t>(to));
  cells.insert(cells.begin() + static_cast<ptrdiff_t>(from), insert.begin(),
               insert.begin() + static_cast<ptrdiff_t>(count));
  s->anchor = s->caret = from + count;
  s->hasInsertFormat = false;
  if (user) s->modified = true;
  // The parent hears of the change only after cells, caret and modified flag agree, so a handler
  // that queries the control sees the finished state.
  NotifyChange(hwnd, s);
  NotifySelection(hwnd, s);
}

// Format and alignment are taken from the selection as it stands, so this has to run before
// ReplaceCells erases that selection.
std::vector<RichCell> CellsOf(RichEditState* s, const std::string& text) {
  uint16_t format = s->doc.Intern(InsertionFormat(s));
  WORD align = s->doc.AlignAt(SelMin(s));
  std::vector<RichCell> out;
  // The bytes of "a\r\nb\nc" become five cells: a, CR, b, CR, c. A lone CR is kept as it is.
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // CR LF and a lone LF are one paragraph mark.
    if (c == '\n' && i > 0 && text[i - 1] == '\r') continue;
    out.push_back({c == '\n' ? '\r' : c, format, align});
  }
  return out;
}

// With crlf each paragraph mark yields two bytes, so the result can be longer than the cell range
// and its offsets are not cell positions.
std::string PlainText(const RichEditState* s, size_t from, size_t to, bool crlf) {
  std::string out;
  for (size_t i = from; i < to && i < s->doc.cells.size(); ++i) {
    char c = s->doc.cells[i].ch;
    out.push_back(c);
    if (c == '\r' && crlf) out.push_back('\n');
  }
  return out;
}

// ---- formats ------------------------------------------------------------------------

struct FormatQuery {
  RichFormat format;
  DWORD mask;
};

// Starts with every bit set and clears the bit of each attribute in which some selected cell
// differs from the first. Strikeout, protection, colour and offset are not compared; their bits
// stay set, and WriteFormatRecord reports the same fixed values for them each time.
FormatQuery SelectionFormat(const RichEditState* s) {
  DWORD all = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE |
              CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET;
  size_t from = SelMin(s), to = SelMax(s);
  // An empty selection has no cells to compare, so it reports what typing would use, with no
  // attribute mixed.
  if (from == to) return {InsertionFormat(s), all};
  const RichFormat& first = s->doc.formats[s->doc.cells[from].format];
  DWORD mask = all;
  for (size_t i = from + 1; i < to; ++i) {
    const RichFormat& f = s->doc.formats[s->doc.cells[i].format];
    if (f.face != first.face) mask &= ~static_cast<DWORD>(CFM_FACE);
    if (f.charSet != first.charSet) mask &= ~static_cast<DWORD>(CFM_CHARSET);
    if (f.twips != first.twips) mask &= ~static_cast<DWORD>(CFM_SIZE);
    if (f.bold != first.bold) mask &= ~static_cast<DWORD>(CFM_BOLD);
    if (f.italic != first.italic) mask &= ~static_cast<DWORD>(CFM_ITALIC);
    if (f.underline != first.underline) mask &= ~static_cast<DWORD>(CFM_UNDERLINE);
  }
  return {first, mask};
}

// The two record layouts the messages take, told apart by their size.
struct FormatRecord {
  DWORD mask = 0;
  DWORD effects = 0;
  LONG height = 0;
  BYTE charSet = 0;
  std::string face;
};

// Both layouts begin with their size, which is read alone first because the rest cannot be
// interpreted until it is known. Null or any other size gives false and leaves the output
// untouched.
bool ReadFormatRecord(LPARAM lParam, FormatRecord* out) {
  if (!lParam) return false;
  UINT size;
  std::memcpy(&size, reinterpret_cast<const void*>(lParam), sizeof size);
  if (size == sizeof(CHARFORMATA)) {
    // The face array may be filled to the last byte without a terminator, so its length is bounded
    // by LF_FACESIZE.
    const auto* cf = reinterpret_cast<const CHARFORMATA*>(lParam);
    *out = {cf->dwMask, cf->dwEffects, cf->yHeight, cf->bCharSet,
            std::string(cf->szFaceName, strnlen(cf->szFaceName, LF_FACESIZE))};
    return true;
  }
  if (size == sizeof(CHARFORMATW)) {
    const auto* cf = reinterpret_cast<const CHARFORMATW*>(lParam);
    *out = {cf->dwMask, cf->dwEffects, cf->yHeight, cf->bCharSet, {}};
    // Face names are kept as single bytes: characters below 0x100 are narrowed and the others
    // become a question mark.
    for (int i = 0; i < LF_FACESIZE && cf->szFaceName[i]; ++i)
      out->face.push_back(cf->szFaceName[i] < 0x100 ? static_cast<char>(cf->szFaceName[i]) : '?');
    return true;
  }
  return false;
}

// Relies on ReadFormatRecord having accepted the same pointer first, as it checks neither null nor
// an unknown size. The caller's size field is left as it was.
void WriteFormatRecord(const FormatQuery& q, LPARAM lParam) {
  UINT size;
  std::memcpy(&size, reinterpret_cast<const void*>(lParam), sizeof size);
  DWORD effects = CFE_AUTOCOLOR | (q.format.bold ? CFE_BOLD : 0) |
                  (q.format.italic ? CFE_ITALIC : 0) | (q.format.underline ? CFE_UNDERLINE : 0);
  // One generic body serves both layouts, which share these field names and differ in the
  // character type of the face.
  auto fill = [&](auto* cf) {
    cf->dwMask = q.mask;
    cf->dwEffects = effects;
    cf->yHeight = q.format.twips;
    cf->yOffset = 0;
    cf->crTextColor = 0;
    cf->bCharSet = q.format.charSet;
    cf->bPitchAndFamily = DEFAULT_PITCH;
    // Clearing the whole array and then copying at most LF_FACESIZE - 1 characters guarantees a
    // terminator. The unsigned cast below keeps bytes from 0x80 up from being sign-extended into
    // wrong wide characters.
    std::memset(cf->szFaceName, 0, sizeof cf->szFaceName);
    for (size_t i = 0; i < q.format.face.size() && i < LF_FACESIZE - 1; ++i)
      cf->szFaceName[i] = static_cast<unsigned char>(q.format.face[i]);
  };
  if (size == sizeof(CHARFORMATA)) fill(reinterpret_cast<CHARFORMATA*>(lParam));
  if (size == sizeof(CHARFORMATW)) fill(reinterpret_cast<CHARFORMATW*>(lParam));
}

// Attributes whose mask bit is clear pass through unchanged, which lets a caller alter one of them
// across text of mixed formats.
RichFormat Apply(RichFormat f, const FormatRecord& r) {
  if (r.mask & CFM_BOLD) f.bold = r.effects & CFE_BOLD;
  if (r.mask & CFM_ITALIC) f.italic = r.effects & CFE_ITALIC;
  if (r.mask & CFM_UNDERLINE) f.underline = r.effects & CFE_UNDERLINE;
  // Heights are in twips, 20 to a point, so the clamp allows 1 to 1638 points. Zero or a negative
  // height is ignored even when the mask asks for it.
  if ((r.mask & CFM_SIZE) && r.height > 0) f.twips = std::clamp<LONG>(r.height, 20, 32760);
  if ((r.mask & CFM_FACE) && !r.face.empty()) f.face = r.face;
  if (r.mask & CFM_CHARSET) f.charSet = r.charSet;
  return f;
}

// ---- painting -----------------------------------------------------------------------

HFONT MakeFont(const RichFormat& f) {
  LOGFONTA lf{};
  // Converts twips to pixels at 96 per inch: 240 twips (12 points) give (23040 + 720) / 1440 = 16.
  // The negative sign asks for a character height instead of a cell height, and the minimum of 1
  // avoids 0, which would select a default size.
  lf.lfHeight = -std::max<LONG>(1, (f.twips * 96 + 720) / 1440);
  lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  lf.lfCharSet = f.charSet;
  std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
  // The caller owns the font and has to delete it after selecting it out of its device context.
  return CreateFontIndirectA(&lf);
}

// One line as the control shows it: cells first..end of a paragraph (the paragraph
// mark excluded), each with its x offset and advance from the font of its format.
// Paragraphs wrap at spaces to the client width unless the control scrolls sideways.
struct ShownLine {
  size_t first = 0;
  // Exclusive, and equal to first for an empty paragraph.
  size_t end = 0;
  // Settles who owns the boundary at end: here it belongs to this line, while at a wrap it belongs
  // to the start of the next one.
  bool lastOfParagraph = true;
  int x0 = 1;
  int y = 1;
  int height = 0;
  // The largest ascent on the line, so that glyphs of different sizes can share one baseline.
  int ascent = 0;
  int width = 0;
  std::vector<std::pair<int, int>> spans;  // per cell: x offset, advance
};

struct CellMeasure {
  int advance;
  int height;
  int ascent;
};

// The lines of the text for a client width, as far down as maxY.
std::vector<ShownLine> LayOutLines(HWND hwnd, const RichEditState* s, int clientWidth, int maxY) {
  std::vector<ShownLine> lines;
  const auto& cells = s->doc.cells;
  // One pixel is kept free on either side, which is why lines start at x 1.
  const int area = clientWidth - 2;
  const bool wrap = !(StyleOf(hwnd) & ES_AUTOHSCROLL);
  HDC hdc = GetDC(hwnd);
  std::vector<CellMeasure> measures;
  int y = 1;
  size_t start = 0;
  // The comparison includes cells.size() so that an empty document, or the empty paragraph after a
  // final mark, still gets a line for the caret. For "a\r" the second round starts at 2, equal to
  // the size, and adds that empty line.
  while (start <= cells.size() && y < maxY) {
    size_t end = start;
    while (end < cells.size() && cells[end].ch != '\r') ++end;
    measures.clear();
    for (size_t i = start; i < end; ++i) {
      // Every cell is measured with a font of its own format. The old object is selected back
      // before the font is deleted, as a font must not be deleted while selected.
      HFONT f = MakeFont(s->doc.formats[cells[i].format]);
      HGDIOBJ old = SelectObject(hdc, f);
      SIZE size{};
      GetTextExtentPoint32A(hdc, &cells[i].ch, 1, &size);
      TEXTMETRICA tm{};
      GetTextMetricsA(hdc, &tm);
      SelectObject(hdc, old);
      DeleteObject(f);
      measures.push_back({static_cast<int>(size.cx), static_cast<int>(tm.tmHeight),
                          static_cast<int>(tm.tmAscent)});
    }
    const WORD align = s->doc.AlignAt(start);
    size_t first = start;
    // The body runs at least once, so a paragraph without cells still produces a line.
    do {
      // As many cells as fit, broken after the last space that lets them.
      size_t stop = first;
      int width = 0;
      size_t lastSpace = SIZE_MAX;
      while (stop < end) {
        const int advance = measures[stop - start].advance;
        // The first cell of a line is accepted even if it is wider than the area; otherwise a very
        // narrow control would never advance.
        if (wrap && stop > first && width + advance > area) break;
        if (cells[stop].ch == ' ') lastSpace = stop;
        width += advance;
        ++stop;
      }
      // With an area of 50 and advances of 10, "abc defg" fits five cells, up to the d. The last
      // space is cell 3, so the line ends at 4 and d opens the next one. A word with no space
      // before it on the line is cut where the width runs out.
      if (stop < end && lastSpace != SIZE_MAX && lastSpace + 1 > first) stop = lastSpace + 1;
      ShownLine line;
      line.first = first;
      line.end = stop;
      line.lastOfParagraph = stop >= end;
      line.y = y;
      for (size_t i = first; i < stop; ++i) {
        const CellMeasure& m = measures[i - start];
        line.spans.emplace_back(line.width, m.advance);
        line.width += m.advance;
        line.height = std::max(line.height, m.height);
        line.ascent = std::max(line.ascent, m.ascent);
      }
      // An empty paragraph has no cells to take a height from, so the control font supplies it.
      if (line.height == 0) line.height = ControlFontHeight(hwnd, s->font);
      // With an area of 98 and a line of 40 the start is 1 + 58 / 2 = 30. The lower bound of 0
      // keeps a line wider than the area starting at the left edge.
      if (align == PFA_CENTER) line.x0 = 1 + std::max(0, (area - line.width) / 2);
      if (align == PFA_RIGHT) line.x0 = 1 + std::max(0, area - line.width);
      y += line.height;
      lines.push_back(std::move(line));
      first = stop;
    } while (first < end && y < maxY);
    // Steps over the paragraph mark, which belongs to no shown line.
    start = end + 1;
  }
  ReleaseDC(hwnd, hdc);
  return lines;
}

// The character position nearest a client point: the line under it (the last line below
// the text), then the boundary between glyphs nearest its x, by their advances.
size_t PositionAt(HWND hwnd, const RichEditState* s, int x, int y) {
  const RECT client = ClientRectOf(hwnd);
  // The layout is not cut at the client height, so a drag below the window can still reach lines
  // that are not visible.
  const std::vector<ShownLine> lines = LayOutLines(hwnd, s, client.right - client.left, 0x3FFFFFFF);
  if (lines.empty()) return 0;
  size_t n = 0;
  while (n + 1 < lines.size() && y >= lines[n].y + lines[n].height) ++n;
  const ShownLine& line = lines[n];
  for (size_t i = 0; i < line.spans.size(); ++i) {
    const auto [dx, advance] = line.spans[i];
    // The dividing point is the middle of the glyph, rounded up. With x0 1, offset 10 and advance
    // 7 it is 1 + 10 + 3 + 1 = 15, so x 14 lands before the glyph and x 15 after it.
    if (x < line.x0 + dx + advance / 2 + (advance & 1)) return line.first + i;
  }
  // Past the end of a wrapped line: before its last cell, the space it broke at.
  return line.lastOfParagraph || line.end == line.first ? line.end : line.end - 1;
}

void Paint(HWND hwnd, RichEditState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  RECT r = ClientRectOf(hwnd);
  bool disabled = StyleOf(hwnd) & WS_DISABLED;
  FillSolid(dc, r, GetSysColor(disabled ? COLOR_3DFACE : COLOR_WINDOW));
  ClipScope clip(dc, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  bool showSelection = !s->hideSelection && SelMin(s) != SelMax(s);
  const auto& cells = s->doc.cells;
  // Layout stops at the bottom of the client area, so text below it is neither measured nor drawn.
  for (const ShownLine& line : LayOutLines(hwnd, s, r.right - r.left, r.bottom)) {
    const int x0 = line.x0, y = line.y, height = line.height;
    for (size_t i = line.first; i < line.end; ++i) {
      auto [dx, advance] = line.spans[i - line.first];
      bool selected = showSelection && i >= SelMin(s) && i < SelMax(s);
      if (selected)
        FillSolid(dc, RECT{x0 + dx, y, x0 + dx + advance, y + height},
                  GetSysColor(COLOR_HIGHLIGHT));
      HFONT f = MakeFont(s->doc.formats[cells[i].format]);
      HGDIOBJ old = SelectObject(hdc, f);
      TEXTMETRICA tm{};
      GetTextMetricsA(hdc, &tm);
      // Moves smaller glyphs down to the common baseline: on a line with ascent 15, a font with
      // ascent 11 is drawn 4 pixels lower.
      DrawTextRun(dc, x0 + dx, y + line.ascent - tm.tmAscent, &cells[i].ch, 1,
                  GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                       : (disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT)));
      SelectObject(hdc, old);
      DeleteObject(f);
    }
    // At a wrap the same position ends one line and begins the next. Requiring lastOfParagraph for
    // the end case draws the caret once, on the later line.
    const bool caretHere = s->caret >= line.first &&
                           (s->caret < line.end || (s->caret == line.end && line.lastOfParagraph));
    if (s->focused && caretHere) {
      int cx = x0 + (s->caret < line.end ? line.spans[s->caret - line.first].first : line.width);
      FillSolid(dc, RECT{cx, y, cx + 1, y + height}, GetSysColor(COLOR_WINDOWTEXT));
    }
  }
  // A sunken client edge.
  FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_3DSHADOW));
  FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, GetSysColor(COLOR_3DSHADOW));
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, GetSysColor(COLOR_3DHILIGHT));
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, GetSysColor(COLOR_3DHILIGHT));
}

// ---- message handlers ---------------------------------------------------------------

LRESULT OnSetText(HWND hwnd, RichEditState* s, const char* text) {
  s->doc.cells.clear();
  s->anchor = s->caret = 0;
  std::string t = text ? text : "";
  if (t.size() > kMaxText) t.resize(kMaxText);
  // Forcing the default as pending format makes CellsOf use it, so new text does not inherit a
  // format set earlier for typing. The flag is dropped again below.
  s->hasInsertFormat = true;
  s->insertFormat = s->defaultFormat;
  std::vector<RichCell> cells = CellsOf(s, t);
  // The cells are stored directly and not through ReplaceCells, so the text limit does not cut
  // text set this way; only kMaxText does.
  s->doc.cells = std::move(cells);
  s->anchor = s->caret = 0;
  s->hasInsertFormat = false;
  s->modified = false;
  NotifyChange(hwnd, s);
  NotifySelection(hwnd, s);
  return TRUE;
}

// The capacity counts the terminator and the result does not. "ab", a mark and "c" make 5 bytes
// with CR LF; a capacity of 4 copies 3 of them and returns 3.
LRESULT OnGetText(const RichEditState* s, size_t capacity, char* buffer) {
  if (!buffer || capacity == 0) return 0;
  std::string text = PlainText(s, 0, s->doc.cells.size(), true);
  size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

// Counts CR LF pairs just as OnGetText writes them, so a buffer of this length plus one holds the
// whole text.
LRESULT OnGetTextLength(const RichEditState* s) {
  return static_cast<LRESULT>(PlainText(s, 0, s->doc.cells.size(), true).size());
}

void OnExGetSel(const RichEditState* s, CHARRANGE* range) {
  if (!range) return;
  range->cpMin = static_cast<LONG>(SelMin(s));
  range->cpMax = static_cast<LONG>(SelMax(s));
}

// cpMin 0 and cpMax -1 select everything; a negative cpMin removes the selection.
LRESULT OnExSetSel(HWND hwnd, RichEditState* s, const CHARRANGE* range) {
  if (!range) return static_cast<LRESULT>(SelMax(s));
  size_t n = s->doc.cells.size();
  // A negative start collapses the selection at the caret, whatever cpMax says.
  if (range->cpMin < 0) {
    SetSelection(hwnd, s, s->caret, s->caret);
  } else {
    size_t a = std::min(static_cast<size_t>(range->cpMin), n);
    size_t b = range->cpMax < 0 ? n : std::min(static_cast<size_t>(range->cpMax), n);
    // Ends given in reverse are put in order, so the caret lands at the higher one.
    SetSelection(hwnd, s, std::min(a, b), std::max(a, b));
  }
  return static_cast<LRESULT>(SelMax(s));
}

// The out parameters carry full 32-bit positions, while the packed result has 16 bits for each end
// and saturates at 0xFFFF. Either pointer may be null.
LRESULT OnGetSel(const RichEditState* s, DWORD* start, DWORD* end) {
  if (start) *start = static_cast<DWORD>(SelMin(s));
  if (end) *end = static_cast<DWORD>(SelMax(s));
  return MAKELRESULT(std::min<size_t>(SelMin(s), 0xFFFF), std::min<size_t>(SelMax(s), 0xFFFF));
}

LRESULT OnGetCharFormat(const RichEditState* s, WPARAM which, LPARAM lParam) {
  // The record read here is not used; reading it only rejects null and unknown sizes before
  // anything is written back.
  FormatRecord probe;
  if (!ReadFormatRecord(lParam, &probe)) return 0;
  FormatQuery q = which == SCF_DEFAULT
                      ? FormatQuery{s->defaultFormat, static_cast<DWORD>(0xF800003F)}
                      : SelectionFormat(s);
  WriteFormatRecord(q, lParam);
  return static_cast<LRESULT>(q.mask);
}

LRESULT OnSetCharFormat(HWND hwnd, RichEditState* s, WPARAM which, LPARAM lParam) {
  FormatRecord r;
  if (!ReadFormatRecord(lParam, &r)) return FALSE;
  auto& cells = s->doc.cells;
  // Changing the default leaves existing cells alone; it takes effect where later code falls back
  // on the default, such as WM_SETTEXT or a full stream load.
  if (which == SCF_DEFAULT) {
    s->defaultFormat = Apply(s->defaultFormat, r);
    if (cells.empty()) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  size_t from = (which & SCF_ALL) ? 0 : SelMin(s);
  size_t to = (which & SCF_ALL) ? cells.size() : SelMax(s);
  // With no cells to change, the format is kept for the next typing. It builds on InsertionFormat,
  // which returns a pending format first, so setting bold and then italic gives both.
  if (from == to) {
    s->insertFormat = Apply(InsertionFormat(s), r);
    s->hasInsertFormat = true;
    return TRUE;
  }
  // The record is applied to each cell's own format, so making a mixed selection bold keeps its
  // different faces and sizes.
  for (size_t i = from; i < to; ++i)
    cells[i].format = s->doc.Intern(Apply(s->doc.formats[cells[i].format], r));
  NotifyChange(hwnd, s);
  return TRUE;
}

LRESULT OnGetParaFormat(const RichEditState* s, PARAFORMAT* pf) {
  if (!pf || pf->cbSize < sizeof(PARAFORMAT)) return 0;
  WORD first = s->doc.AlignAt(SelMin(s));
  DWORD mask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT;
  for (size_t i = SelMin(s); i < SelMax(s); ++i) {
    if (s->doc.cells[i].align != first) mask &= ~static_cast<DWORD>(PFM_ALIGNMENT);
  }
  // endAlign is stored outside the cells, so a non-empty selection that reaches the end of the
  // text has to be compared with it separately.
  if (SelMax(s) == s->doc.cells.size() && s->doc.endAlign != first && SelMax(s) > SelMin(s))
    mask &= ~static_cast<DWORD>(PFM_ALIGNMENT);
  pf->dwMask = mask;
  pf->wNumbering = 0;
  pf->wReserved = 0;
  pf->dxStartIndent = pf->dxRightIndent = pf->dxOffset = 0;
  pf->wAlignment = first;
  pf->cTabCount = 0;
  return static_cast<LRESULT>(mask);
}

LRESULT OnSetParaFormat(HWND hwnd, RichEditState* s, const PARAFORMAT* pf) {
  // Larger records are accepted too, since longer layouts begin with the same fields.
  if (!pf || pf->cbSize < sizeof(PARAFORMAT)) return FALSE;
  // Only alignment is stored; a request for other attributes succeeds without changing anything.
  if (!(pf->dwMask & PFM_ALIGNMENT)) return TRUE;
  if (pf->wAlignment < PFA_LEFT || pf->wAlignment > PFA_CENTER) return FALSE;
  s->doc.SetAlign(SelMin(s), SelMax(s), pf->wAlignment);
  NotifyChange(hwnd, s);
  return TRUE;
}

// Reads the whole stream (the callback answering nonzero or a short read ends it).
std::string ReadStream(EDITSTREAM* es) {
  std::string bytes;
  std::vector<BYTE> chunk(kStreamChunk);
  while (bytes.size() < kMaxText) {
    // Reset on each round, so a callback that reports no count ends the loop instead of repeating
    // the previous one.
    LONG done = 0;
    DWORD error = es->pfnCallback(es->dwCookie, chunk.data(), kStreamChunk, &done);
    if (error) {
      // Bytes delivered before the error are kept and still loaded; the caller learns of the
      // failure through dwError.
      es->dwError = error;
      break;
    }
    // A piece smaller than the buffer does not end the read; only a count of zero or less does,
    // besides an error or reaching kMaxText.
    if (done <= 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk.data()),
                 static_cast<size_t>(std::min<LONG>(done, kStreamChunk)));
  }
  return bytes;
}

LRESULT OnStreamIn(HWND hwnd, RichEditState* s, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  es->dwError = 0;
  std::string bytes = ReadStream(es);
  bool selection = format & SFF_SELECTION;
  if (!selection) {
    s->doc.cells.clear();
    // Clearing the formats invalidates every format index, so it is done only once the cells are
    // gone. The default is then registered again.
    s->doc.formats.clear();
    s->doc.Intern(s->defaultFormat);
    s->anchor = s->caret = 0;
  }
  std::vector<RichCell> cells;
  WORD lastAlign = PFA_LEFT;
  bool rtf =
      (format & SF_RTF) && ReadRichText(bytes, InsertionFormat(s), &s->doc, &cells, &lastAlign);
  // Failed RTF that yielded no cells is recognised by its opening, so that its markup is not
  // inserted as visible text. Bytes without that opening fall through to the plain text branch
  // even when RTF was requested.
  if ((format & SF_RTF) && !rtf && cells.empty() && bytes.compare(0, 5, "{\\rtf") == 0) {
    // Broken RTF: what could be read is kept.
  } else if (!rtf && cells.empty()) {
    cells = CellsOf(s, bytes);
  }
  if (!selection) s->doc.endAlign = lastAlign;
  ReplaceCells(hwnd, s, cells, false);
  // ReplaceCells leaves the caret after the inserted text; a full load puts it back at the start
  // and counts as unmodified, whereas a load into the selection keeps both as they are.
  if (!selection) {
    s->anchor = s->caret = 0;
    s->modified = false;
    NotifySelection(hwnd, s);
  }
  return static_cast<LRESULT>(cells.size());
}

LRESULT OnStreamOut(const RichEditState* s, WPARAM format, EDITSTREAM* es) {
  if (!es || !es->pfnCallback) return 0;
  es->dwError = 0;
  bool selection = format & SFF_SELECTION;
  size_t from = selection ? SelMin(s) : 0;
  size_t to = selection ? SelMax(s) : s->doc.cells.size();
  std::string bytes =
      (format & SF_RTF) ? WriteRichText(s->doc, from, to) : PlainText(s, from, to, true);
  size_t at = 0;
  while (at < bytes.size()) {
    // The last piece is shorter: 10000 bytes go out as 4096, 4096 and 1808 when the callback takes
    // everything offered.
    LONG piece = static_cast<LONG>(std::min<size_t>(bytes.size() - at, kStreamChunk));
    LONG done = 0;
    DWORD error =
        es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + at), piece, &done);
    if (error) {
      es->dwError = error;
      break;
    }
    if (done <= 0) break;
    // Advances by what the callback accepted, so the rest of a partly taken piece is offered
    // again. The cap stops a count larger than the piece from running past the data.
    at += static_cast<size_t>(std::min(done, piece));
  }
  return static_cast<LRESULT>(at);
}

// Returns the previous mask, so a caller can silence events for a while and then restore it.
LRESULT OnSetEventMask(RichEditState* s, DWORD mask) {
  DWORD old = s->eventMask;
  s->eventMask = mask;
  return static_cast<LRESULT>(old);
}

void OnHideSelection(HWND hwnd, RichEditState* s, bool hide) {
  if (s->hideSelection == hide) return;
  s->hideSelection = hide;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Null or empty text just deletes the selection. The edit counts as made by the program, so the
// modified flag is left alone.
void OnReplaceSel(HWND hwnd, RichEditState* s, const char* text) {
  ReplaceCells(hwnd, s, CellsOf(s, text ? text : ""), false);
}

void OnChar(HWND hwnd, RichEditState* s, char c) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  if (c == '\b') {
    if (SelMin(s) == SelMax(s)) {
      if (s->caret == 0) return;
      // With nothing selected, Backspace selects the cell before the caret and lets the empty
      // replacement below erase it.
      s->anchor = s->caret - 1;
    }
    ReplaceCells(hwnd, s, {}, true);
    return;
  }
  auto u = static_cast<unsigned char>(c);
  if (c == '\r' || c == '\n') {
    if (!(StyleOf(hwnd) & ES_MULTILINE)) return;
    ReplaceCells(hwnd, s, CellsOf(s, "\r"), true);
    return;
  }
  // Tabs pass while other control characters and DEL are dropped. The unsigned copy matters
  // because bytes from 0x80 up would be negative in a signed char and fail the comparison.
  if ((u < 0x20 && c != '\t') || u == 0x7F) return;
  ReplaceCells(hwnd, s, CellsOf(s, std::string(1, c)), true);
}

// Home and End use these two, so they move by paragraph and not by wrapped line. A position right
// before a mark still belongs to the paragraph that mark ends.
size_t ParagraphStart(const RichEditState* s, size_t p) {
  while (p > 0 && s->doc.cells[p - 1].ch != '\r') --p;
  return p;
}
size_t ParagraphEnd(const RichEditState* s, size_t p) {
  while (p < s->doc.cells.size() && s->doc.cells[p].ch != '\r') ++p;
  return p;
}

void MoveCaret(HWND hwnd, RichEditState* s, size_t to, bool extend) {
  SetSelection(hwnd, s, extend ? s->anchor : to, to);
}

void OnKeyDown(HWND hwnd, RichEditState* s, UINT vk) {
  bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  bool control = GetKeyState(VK_CONTROL) & 0x8000;
  size_t n = s->doc.cells.size();
  switch (vk) {
    case VK_LEFT:
      // Without Shift, an arrow key collapses a selection to its edge on that side instead of
      // moving one cell from the caret.
      if (!shift && SelMin(s) != SelMax(s))
        MoveCaret(hwnd, s, SelMin(s), false);
      else
        MoveCaret(hwnd, s, s->caret ? s->caret - 1 : 0, shift);
      break;
    case VK_RIGHT:
      if (!shift && SelMin(s) != SelMax(s))
        MoveCaret(hwnd, s, SelMax(s), false);
      else
        MoveCaret(hwnd, s, std::min(s->caret + 1, n), shift);
      break;
    case VK_HOME:
      MoveCaret(hwnd, s, control ? 0 : ParagraphStart(s, s->caret), shift);
      break;
    case VK_END:
      MoveCaret(hwnd, s, control ? n : ParagraphEnd(s, s->caret), shift);
      break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (SelMin(s) == SelMax(s)) {
        if (s->caret >= n) break;
        // Delete works like Backspace in the other direction: the anchor goes one cell past the
        // caret and the replacement erases between them.
        s->anchor = s->caret + 1;
      }
      ReplaceCells(hwnd, s, {}, true);
      break;
    case 'A':
      if (control) SetSelection(hwnd, s, 0, n);
      break;
    case 'C':
      // Shortcuts are sent as messages to the control itself, so they take the same path as a
      // copy, cut or paste requested from outside.
      if (control) SendMessageA(hwnd, WM_COPY, 0, 0);
      break;
    case 'X':
      if (control) SendMessageA(hwnd, WM_CUT, 0, 0);
      break;
    case 'V':
      if (control) SendMessageA(hwnd, WM_PASTE, 0, 0);
      break;
    case VK_INSERT:
      if (control) SendMessageA(hwnd, WM_COPY, 0, 0);
      if (shift) SendMessageA(hwnd, WM_PASTE, 0, 0);
      break;
    default:
      break;
  }
}

void OnSetFocus(HWND hwnd, RichEditState* s) {
  s->focused = true;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, EN_SETFOCUS);
}

void OnKillFocus(HWND hwnd, RichEditState* s) {
  s->focused = false;
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyParentCommand(hwnd, EN_KILLFOCUS);
}

// A click focuses the control and puts the caret at the glyph boundary nearest the
// point (Shift extends the selection); moving with the button held drags the selection.
void OnLButtonDown(HWND hwnd, RichEditState* s, WPARAM keys, int x, int y) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // SetFocus runs focus handlers before it returns, and one of them may destroy the window; the
  // state must not be touched after that.
  if (!IsWindow(hwnd)) return;
  const size_t at = PositionAt(hwnd, s, x, y);
  SetSelection(hwnd, s, (keys & MK_SHIFT) ? s->anchor : at, at);
  s->dragging = true;
  // Capture keeps mouse moves coming when the pointer leaves the control, so the drag can go on
  // outside it.
  SetCapture(hwnd);
}

void OnMouseMove(HWND hwnd, RichEditState* s, WPARAM keys, int x, int y) {
  if (!s->dragging || !(keys & MK_LBUTTON)) return;
  SetSelection(hwnd, s, s->anchor, PositionAt(hwnd, s, x, y));
}

void OnLButtonUp(HWND hwnd, RichEditState* s) {
  if (!s->dragging) return;
  // Cleared before the capture is released, because the release itself sends WM_CAPTURECHANGED
  // back to the control.
  s->dragging = false;
  if (GetCapture() == hwnd) ReleaseCapture();
}

// The clipboard holds plain text; a paste takes the format typing would.
void OnCopy(const RichEditState* s) {
  // An empty selection leaves the clipboard's present text in place.
  if (SelMin(s) != SelMax(s)) ClipboardText() = PlainText(s, SelMin(s), SelMax(s), true);
}

void OnPaste(HWND hwnd, RichEditState* s) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  std::string text = ClipboardText();
  // A single-line control takes only the text before the first line end. If there is none, the
  // search gives npos and substr keeps everything.
  if (!(StyleOf(hwnd) & ES_MULTILINE)) text = text.substr(0, text.find_first_of("\r\n"));
  std::vector<RichCell> cells = CellsOf(s, text);
  // Control characters other than tabs and line ends do not paste.
  std::erase_if(cells, [](const RichCell& c) {
    auto u = static_cast<unsigned char>(c.ch);
    return (u < 0x20 && c.ch != '\t' && c.ch != '\r') || u == 0x7F;
  });
  ReplaceCells(hwnd, s, cells, true);
}

void OnClear(HWND hwnd, RichEditState* s) {
  // Also stops a cut or clear with nothing selected from marking the text modified or raising a
  // change event.
  if (!(StyleOf(hwnd) & ES_READONLY) && SelMin(s) != SelMax(s)) ReplaceCells(hwnd, s, {}, true);
}

LRESULT OnGetDlgCode(HWND hwnd) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  // In a dialog this lets a multi-line control receive Enter and Tab, which the dialog would
  // otherwise use for its default button and for moving the focus.
  if (StyleOf(hwnd) & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
  return code;
}

}  // namespace

LRESULT CALLBACK RichEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<RichEditState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<RichEditState>(hwnd);
  // Messages can arrive while the window has no state attached, and those go to the system
  // default.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
      return OnSetText(hwnd, s, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
      return OnGetText(s, static_cast<size_t>(wParam), reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH:
      return OnGetTextLength(s);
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
    case WM_LBUTTONDOWN:
      // Coordinates are sign-extended because captured moves left of or above the client area are
      // negative; read as unsigned they would point far to the right or down.
      OnLButtonDown(hwnd, s, wParam, static_cast<SHORT>(LOWORD(lParam)),
                    static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, s, wParam, static_cast<SHORT>(LOWORD(lParam)),
                  static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(hwnd, s);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the drag even though no button release arrives
      // here.
      s->dragging = false;
      return 0;
    case WM_COPY:
      OnCopy(s);
      return 0;
    case WM_CUT:
      // In a read-only control OnClear does nothing, so a cut there acts as a copy.
      OnCopy(s);
      OnClear(hwnd, s);
      return 0;
    case WM_CLEAR:
      OnClear(hwnd, s);
      return 0;
    case WM_PASTE:
      OnPaste(hwnd, s);
      return 0;
    case EM_CHARFROMPOS: {
      const auto* p = reinterpret_cast<const POINTL*>(lParam);
      return p ? static_cast<LRESULT>(PositionAt(hwnd, s, p->x, p->y)) : -1;
    }
    case WM_CHAR:
      OnChar(hwnd, s, static_cast<char>(wParam));
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case EM_GETSEL:
      return OnGetSel(s, reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case EM_SETSEL: {
      // The casts keep -1 negative, so the rules of OnExSetSel for negative ends hold here too: 0
      // and -1 select everything.
      CHARRANGE range{static_cast<LONG>(static_cast<intptr_t>(wParam)), static_cast<LONG>(lParam)};
      OnExSetSel(hwnd, s, &range);
      return 0;
    }
    case EM_EXGETSEL:
      OnExGetSel(s, reinterpret_cast<CHARRANGE*>(lParam));
      return 0;
    case EM_EXSETSEL:
      return OnExSetSel(hwnd, s, reinterpret_cast<const CHARRANGE*>(lParam));
    case EM_REPLACESEL:
      OnReplaceSel(hwnd, s, reinterpret_cast<const char*>(lParam));
      return 0;
    case EM_GETCHARFORMAT:
      return OnGetCharFormat(s, wParam, lParam);
    case EM_SETCHARFORMAT:
      return OnSetCharFormat(hwnd, s, wParam, lParam);
    case EM_GETPARAFORMAT:
      return OnGetParaFormat(s, reinterpret_cast<PARAFORMAT*>(lParam));
    case EM_SETPARAFORMAT:
      return OnSetParaFormat(hwnd, s, reinterpret_cast<const PARAFORMAT*>(lParam));
    case EM_STREAMIN:
      return OnStreamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
      return OnStreamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETEVENTMASK:
      return OnSetEventMask(s, static_cast<DWORD>(lParam));
    case EM_GETEVENTMASK:
      return static_cast<LRESULT>(s->eventMask);
    case EM_HIDESELECTION:
      OnHideSelection(hwnd, s, wParam != 0);
      return 0;
    case EM_EXLIMITTEXT:
      // A lower limit does not trim text already present; it only restricts later insertions
      // through ReplaceCells.
      s->limit = lParam > 0 ? static_cast<size_t>(lParam) : kDefaultLimit;
      return 0;
    case EM_GETMODIFY:
      return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    default:
      // Painting is reached from here: Paint is handed to the shared handler along with the state.
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
