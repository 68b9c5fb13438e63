// The trackbar ("msctls_trackbar32"): range, position, line and page sizes, ticks,
// selection range, thumb dragging and keys, WM_HSCROLL / WM_VSCROLL to the parent.
#include <algorithm>
#include <vector>

#include "user/control_common.h"

namespace kelv::user {

namespace {

// Implements the trackbar window procedure, which turns keys and mouse moves into a position
// within a range and reports them to the parent as scroll messages. GeometryOf reduces the client
// area and style to measures along and across the channel, so most of the code ignores the
// orientation and swaps axes at the end. PixelOf and PositionAt convert between positions and
// pixels on that basis for drawing, dragging and queries. SetPos stores, clamps and repaints but
// does not notify; input handlers call Notify after it, so the parent already finds the new
// position. Range changes go through ResetPage, which pulls the position back inside.
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kMargin = 8;       // from the window edge to the first thumb centre

struct TrackbarState {
  LONG min = 0;
  LONG max = 100;
  LONG pos = 0;
  LONG line = 1;
  // A fifth of the default range, the same rule ResetPage applies.
  LONG page = 20;
  LONG ticFrequency = 1;
  // Ticks set one by one with TBM_SETTIC, kept sorted. The two ends and the automatic ticks are
  // not stored here.
  std::vector<LONG> tics;
  // The selection is drawn when its end is greater than its start, so equal values mean none.
  LONG selStart = 0;
  LONG selEnd = 0;
  // Takes effect under TBS_FIXEDLENGTH alone.
  UINT thumbLength = 0;  // 0: fitted to the window
  HWND buddyLeft = nullptr;
  HWND buddyRight = nullptr;
  bool focused = false;
  bool dragging = false;
  // Covers the whole time from press to release; dragging is the narrower case of a press that
  // began on the thumb.
  bool tracking = false;  // the button is down (page steps or drag)
  // Distance from the thumb centre to the point where it was grabbed.
  int dragOffset = 0;
};

bool Vertical(HWND hwnd) {
  return (StyleOf(hwnd) & TBS_VERT) != 0;
}

struct Geometry {
  int length;    // extent along the channel
  int across;    // extent across it
  int first;     // first thumb centre along the channel
  int last;      // last thumb centre
  int thumbTop;  // thumb's near edge across the channel
  int thumbLen;  // thumb's extent across the channel
};

// Computed afresh on each call, so it follows the current size and style. A horizontal 200 by 30
// window with ticks on the far side has centres from 8 to 191 and a thumb 21 long starting at 2.
Geometry GeometryOf(HWND hwnd, TrackbarState* s) {
  RECT r = ClientRectOf(hwnd);
  bool vertical = Vertical(hwnd);
  DWORD style = StyleOf(hwnd);
  Geometry g;
  g.length = vertical ? r.bottom : r.right;
  g.across = vertical ? r.right : r.bottom;
  g.first = kMargin;
  // Kept at or above the first centre, so a very small window gives an empty travel instead of a
  // reversed one.
  g.last = std::max(g.first, g.length - kMargin - 1);
  bool ticks = !(style & TBS_NOTICKS);
  // Leaves a 4-pixel strip for each side that carries ticks. At height 30 one strip leaves 22,
  // which is limited to 21; ticks on both sides leave 18.
  int room = g.across - 4 - (ticks ? 4 : 0) - ((ticks && (style & TBS_BOTH)) ? 4 : 0);
  g.thumbLen = (style & TBS_FIXEDLENGTH) && s->thumbLength ? static_cast<int>(s->thumbLength)
                                                           : std::clamp(room, 6, 21);
  bool ticksNear = ticks && ((style & TBS_TOP) || (style & TBS_BOTH));
  // Ticks on the near side push the thumb down to make room for them.
  g.thumbTop = 2 + (ticksNear ? 4 : 0);
  return g;
}

// Rounds to the nearest pixel. With range 0 to 100 and centres 8 to 191, position 50 gives 91.5 +
// 0.5 = 92 steps, so pixel 100. An empty range puts everything at the first centre and avoids
// dividing by zero.
int PixelOf(const Geometry& g, const TrackbarState* s, LONG pos) {
  if (s->max <= s->min) return g.first;
  double f = static_cast<double>(pos - s->min) / static_cast<double>(s->max - s->min);
  return g.first + static_cast<int>(f * (g.last - g.first) + 0.5);
}

// The inverse of PixelOf: pixel 100 in the same setup gives 50.27, so 50. A pixel beyond either
// end is accepted and clamped, which lets a drag run past the channel.
LONG PositionAt(const Geometry& g, const TrackbarState* s, int pixel) {
  if (g.last <= g.first) return s->min;
  double f = static_cast<double>(pixel - g.first) / static_cast<double>(g.last - g.first);
  LONG p = s->min + static_cast<LONG>(f * (s->max - s->min) + (f >= 0 ? 0.5 : -0.5));
  return std::clamp(p, s->min, s->max);
}

RECT ThumbRect(HWND hwnd, TrackbarState* s) {
  Geometry g = GeometryOf(hwnd, s);
  int c = PixelOf(g, s, s->pos);
  // The 11 pixels lie around the centre: for centre 100 they run from 95 up to but not including
  // 106.
  RECT along{c - kThumbWidth / 2, g.thumbTop, c - kThumbWidth / 2 + kThumbWidth,
             g.thumbTop + g.thumbLen};
  // The rectangle is built as if horizontal; swapping x and y turns it for a vertical bar.
  if (Vertical(hwnd)) return RECT{along.top, along.left, along.bottom, along.right};
  return along;
}

RECT ChannelRect(HWND hwnd, TrackbarState* s) {
  Geometry g = GeometryOf(hwnd, s);
  int mid = g.thumbTop + g.thumbLen / 2;
  // Four pixels thick on the middle of the thumb, and half a thumb longer at each end so that the
  // thumb at an extreme still covers the channel.
  RECT along{g.first - kThumbWidth / 2, mid - 2, g.last + kThumbWidth / 2 + 1, mid + 2};
  if (Vertical(hwnd)) return RECT{along.top, along.left, along.bottom, along.right};
  return along;
}

void Notify(HWND hwnd, TrackbarState* s, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  // Just the two thumb codes carry the position, cut to 16 bits in the high word. A parent with a
  // larger range has to ask with TBM_GETPOS.
  WPARAM w = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, s->pos) : code;
  SendMessageA(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(hwnd));
}

void SetPos(HWND hwnd, TrackbarState* s, LONG pos) {
  pos = std::clamp(pos, s->min, s->max);
  // An unchanged position causes no repaint.
  if (pos != s->pos) {
    s->pos = pos;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

void ResetPage(TrackbarState* s) {
  // A new range resets the page size to a fifth of it.
  s->page = std::max<LONG>(1, (s->max - s->min) / 5);
  s->pos = std::clamp(s->pos, s->min, s->max);
}

// Left and up lower the position, right and down raise it, in both orientations. The step is cut
// at the ends: from 95 with page 20 the position becomes 100 and TB_PAGEDOWN is still sent.
void OnKeyDown(HWND hwnd, TrackbarState* s, UINT vk) {
  LONG target = s->pos;
  UINT code;
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      target -= s->line;
      code = TB_LINEUP;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      target += s->line;
      code = TB_LINEDOWN;
      break;
    case VK_PRIOR:
      target -= s->page;
      code = TB_PAGEUP;
      break;
    case VK_NEXT:
      target += s->page;
      code = TB_PAGEDOWN;
      break;
    case VK_HOME:
      target = s->min;
      code = TB_TOP;
      break;
    case VK_END:
      target = s->max;
      code = TB_BOTTOM;
      break;
    default:
      // Other keys leave here, so the code is set whenever the lines below run.
      return;
  }
  target = std::clamp(target, s->min, s->max);
  // At the end of the range a key moves nothing and tells nothing.
  if (target == s->pos) return;
  SetPos(hwnd, s, target);
  Notify(hwnd, s, code);
}

// Draws a rectangular body, plus a tip pointing at the ticks when they are on one side. The tip is
// taken out of the given rectangle, so the thumb's outer size stays the same in every shape.
void DrawThumb(DeviceContext* dc, const RECT& t, bool vertical, DWORD style, bool disabled) {
  // Covers the whole rectangle first, including the corners beside the tip.
  FillSolid(dc, t, GetSysColor(COLOR_3DFACE));
  bool pointed = !(style & (TBS_BOTH | TBS_NOTICKS));
  bool towardTop = style & TBS_TOP;
  int tip = pointed ? (kThumbWidth / 2) : 0;
  COLORREF light = GetSysColor(COLOR_3DHILIGHT);
  COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
  if (!vertical) {
    int top = t.top + (pointed && towardTop ? tip : 0);
    int bottom = t.bottom - (pointed && !towardTop ? tip : 0);
    RECT body{t.left, top, t.right, bottom};
    FillSolid(dc, body, GetSysColor(COLOR_3DFACE));
    FillSolid(dc, RECT{body.left, body.top, body.right, body.top + 1}, light);
    FillSolid(dc, RECT{body.left, body.top, body.left + 1, body.bottom}, light);
    FillSolid(dc, RECT{body.right - 1, body.top, body.right, body.bottom}, dark);
    FillSolid(dc, RECT{body.right - 2, body.top + 1, body.right - 1, body.bottom}, shadow);
    if (!pointed) FillSolid(dc, RECT{body.left, body.bottom - 1, body.right, body.bottom}, dark);
    // Each row of the tip loses a pixel on both sides: an 11-wide thumb gets rows of 9, 7, 5, 3
    // and 1 with the edge pixels just outside them.
    for (int i = 0; pointed && i < tip; ++i) {
      int y = towardTop ? top - 1 - i : bottom + i;
      int l = t.left + i + 1;
      int r = t.right - i - 1;
      if (r <= l) break;
      FillSolid(dc, RECT{l, y, r, y + 1}, GetSysColor(COLOR_3DFACE));
      PutPixel(dc, l - 1, y, towardTop ? light : light);
      PutPixel(dc, r, y, dark);
    }
    if (disabled) {
      for (int y = body.top + 2; y < body.bottom - 2; ++y)
        for (int x = body.left + 2 + (y & 1); x < body.right - 2; x += 2) PutPixel(dc, x, y, light);
    }
  } else {
    // The same shape with the axes exchanged: the top style puts the tip on the left, and the tip
    // is built from columns.
    int left = t.left + (pointed && towardTop ? tip : 0);
    int right = t.right - (pointed && !towardTop ? tip : 0);
    RECT body{left, t.top, right, t.bottom};
    FillSolid(dc, body, GetSysColor(COLOR_3DFACE));
    FillSolid(dc, RECT{body.left, body.top, body.right, body.top + 1}, light);
    FillSolid(dc, RECT{body.left, body.top, body.left + 1, body.bottom}, light);
    FillSolid(dc, RECT{body.left, body.bottom - 1, body.right, body.bottom}, dark);
    FillSolid(dc, RECT{body.left + 1, body.bottom - 2, body.right, body.bottom - 1}, shadow);
    if (!pointed) FillSolid(dc, RECT{body.right - 1, body.top, body.right, body.bottom}, dark);
    for (int i = 0; pointed && i < tip; ++i) {
      int x = towardTop ? left - 1 - i : right + i;
      int tp = t.top + i + 1;
      int bt = t.bottom - i - 1;
      if (bt <= tp) break;
      FillSolid(dc, RECT{x, tp, x + 1, bt}, GetSysColor(COLOR_3DFACE));
      PutPixel(dc, x, tp - 1, light);
      PutPixel(dc, x, bt, dark);
    }
  }
}

void Paint(HWND hwnd, TrackbarState* s) {
  ControlPaint paint(hwnd);
  HDC hdc = paint.hdc();
  DeviceContext* dc = paint.dc();
  if (!dc) return;
  DWORD style = StyleOf(hwnd);
  bool vertical = Vertical(hwnd);
  bool disabled = style & WS_DISABLED;
  RECT r = ClientRectOf(hwnd);
  FillSolid(dc, r, ControlBackground(hwnd, hdc, WM_CTLCOLORSTATIC));
  // The order of painting matters from here on: the selection lies inside the channel, and the
  // thumb comes after both so that it covers them.
  RECT channel = ChannelRect(hwnd, s);
  DrawEdge(hdc, &channel, EDGE_SUNKEN, BF_RECT);
  if ((style & TBS_ENABLESELRANGE) && s->selEnd > s->selStart) {
    Geometry g = GeometryOf(hwnd, s);
    int a = PixelOf(g, s, s->selStart);
    int b = PixelOf(g, s, s->selEnd);
    // The added pixel includes the end position itself, and the inset of one keeps the channel's
    // edge visible.
    RECT sel = vertical ? RECT{channel.left + 1, a, channel.right - 1, b + 1}
                        : RECT{a, channel.top + 1, b + 1, channel.bottom - 1};
    FillSolid(dc, sel, GetSysColor(COLOR_HIGHLIGHT));
  }
  if (!(style & TBS_NOTICKS)) {
    Geometry g = GeometryOf(hwnd, s);
    // The two ends get a mark whatever the frequency is.
    std::vector<LONG> at{s->min, s->max};
    if (style & TBS_AUTOTICKS) {
      // Runs strictly between the ends, which are already listed: 0 to 100 with frequency 25 adds
      // 25, 50 and 75. The test for a positive frequency stops a step of 0 from looping forever.
      for (LONG p = s->min + s->ticFrequency; s->ticFrequency > 0 && p < s->max;
           p += s->ticFrequency)
        at.push_back(p);
    }
    for (LONG p : s->tics) at.push_back(p);
    COLORREF tick = GetSysColor(COLOR_BTNTEXT);
    for (LONG p : at) {
      // Stored ticks survive a change of range, so some may now lie outside it.
      if (p < s->min || p > s->max) continue;
      int c = PixelOf(g, s, p);
      bool end = p == s->min || p == s->max;
      int len = end ? 4 : 3;
      auto mark = [&](int from) {
        if (vertical) {
          FillSolid(dc, RECT{from, c, from + len, c + 1}, tick);
        } else {
          FillSolid(dc, RECT{c, from, c + 1, from + len}, tick);
        }
      };
      // The near marks start in the strip that GeometryOf reserved above the thumb; the far ones
      // start one pixel past it.
      if ((style & TBS_TOP) || (style & TBS_BOTH)) mark(g.thumbTop - 4);
      if (!(style & TBS_TOP) || (style & TBS_BOTH)) mark(g.thumbTop + g.thumbLen + 1);
    }
  }
  if (!(style & TBS_NOTHUMB)) DrawThumb(dc, ThumbRect(hwnd, s), vertical, style, disabled);
  // Drawn last, because DrawFocusRect inverts what is already there.
  if (s->focused) DrawFocusRect(hdc, &r);
}

// ---- message handlers ---------------------------------------------------------------

void OnFocus(HWND hwnd, TrackbarState* s, bool focused) {
  s->focused = focused;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void OnEnable(HWND hwnd) {
  // Paint reads the disabled style, so a change of it needs a repaint.
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Releasing a key that moved the thumb ends the move.
void OnKeyUp(HWND hwnd, TrackbarState* s, UINT vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
      // The key alone decides this, so TB_ENDTRACK also follows a press at the end of the range
      // that moved nothing.
      Notify(hwnd, s, TB_ENDTRACK);
      break;
    default:
      break;
  }
}

// A press on the thumb starts a drag; anywhere else on the channel moves a page that way.
void OnLButtonDown(HWND hwnd, TrackbarState* s, POINT p) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  // The change of focus runs other handlers, which may have destroyed this window.
  if (!IsWindow(hwnd)) return;
  RECT thumb = ThumbRect(hwnd, s);
  SetCapture(hwnd);
  // Set for either kind of press, so the release sends TB_ENDTRACK even if the position did not
  // change.
  s->tracking = true;
  Geometry g = GeometryOf(hwnd, s);
  int along = Vertical(hwnd) ? p.y : p.x;
  if (PtInRect(&thumb, p)) {
    s->dragging = true;
    // Keeps the thumb from jumping to the pointer. Grabbed at 103 with its centre at 100, the
    // offset is 3, and moving the mouse to 110 puts the centre at 107.
    s->dragOffset = along - PixelOf(g, s, s->pos);
  } else {
    // The side is judged against the thumb's centre. From position 50 with page 20, a press before
    // it goes to 30 and one after it to 70.
    bool before = along < PixelOf(g, s, s->pos);
    LONG target = std::clamp(s->pos + (before ? -s->page : s->page), s->min, s->max);
    if (target != s->pos) {
      SetPos(hwnd, s, target);
      Notify(hwnd, s, before ? TB_PAGEUP : TB_PAGEDOWN);
    }
  }
}

void OnMouseMove(HWND hwnd, TrackbarState* s, POINT p) {
  if (!s->dragging || GetCapture() != hwnd) return;
  Geometry g = GeometryOf(hwnd, s);
  LONG pos = PositionAt(g, s, (Vertical(hwnd) ? p.y : p.x) - s->dragOffset);
  // Moves that round to the same position send nothing. Over 183 pixels a range of 0 to 10 changes
  // about every 18 pixels.
  if (pos != s->pos) {
    SetPos(hwnd, s, pos);
    Notify(hwnd, s, TB_THUMBTRACK);
  }
}

void OnLButtonUp(HWND hwnd, TrackbarState* s) {
  if (!s->tracking) return;
  // Both flags are cleared before the capture is released, so the WM_CAPTURECHANGED that follows
  // finds nothing to cancel.
  s->tracking = false;
  if (s->dragging) {
    s->dragging = false;
    // The final position goes out before TB_ENDTRACK, and just for a drag; a page step was already
    // reported on the press.
    Notify(hwnd, s, TB_THUMBPOSITION);
  }
  Notify(hwnd, s, TB_ENDTRACK);
  if (GetCapture() == hwnd) ReleaseCapture();
}

// Ends the move without telling the parent. The position stays where the drag had brought it.
void OnCaptureChanged(HWND hwnd, TrackbarState* s, HWND capture) {
  if (s->tracking && capture != hwnd) {
    s->tracking = false;
    s->dragging = false;
  }
}

void OnSetPosNotify(HWND hwnd, TrackbarState* s, LONG pos) {
  SetPos(hwnd, s, pos);
  // Sent even when the position did not change, with the clamped value and not the one asked for.
  Notify(hwnd, s, TB_THUMBPOSITION);
}

// Takes both ends as given. The minimum must not exceed the maximum, since ResetPage clamps the
// position between them.
void OnSetRange(HWND hwnd, TrackbarState* s, bool redraw, LONG min, LONG max) {
  s->min = min;
  s->max = max;
  ResetPage(s);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// Each end of the range pushes the other along when it passes it.
void OnSetRangeMin(HWND hwnd, TrackbarState* s, bool redraw, LONG min) {
  s->min = min;
  // With range 0 to 100, a new minimum of 150 makes the range 150 to 150. This keeps the bounds in
  // the order std::clamp needs.
  if (s->max < s->min) s->max = s->min;
  ResetPage(s);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

void OnSetRangeMax(HWND hwnd, TrackbarState* s, bool redraw, LONG max) {
  s->max = max;
  if (s->min > s->max) s->min = s->max;
  ResetPage(s);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// -1 restores the default page, a fifth of the range. Answers the old size.
LRESULT OnSetPageSize(TrackbarState* s, LONG page) {
  LONG old = s->page;
  s->page = page == -1 ? std::max<LONG>(1, (s->max - s->min) / 5) : page;
  return old;
}

LRESULT OnSetLineSize(TrackbarState* s, LONG line) {
  LONG old = s->line;
  s->line = line;
  return old;
}

void OnSetTicFreq(HWND hwnd, TrackbarState* s, LONG frequency) {
  s->ticFrequency = frequency;
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT OnSetTic(HWND hwnd, TrackbarState* s, LONG pos) {
  // A tick outside the current range is refused, as is any tick on a bar without tick marks.
  if (pos < s->min || pos > s->max || (StyleOf(hwnd) & TBS_NOTICKS)) return FALSE;
  s->tics.push_back(pos);
  // Sorting makes the index follow the position: after adding 30 and then 10, index 0 is 10.
  // Duplicates are kept.
  std::sort(s->tics.begin(), s->tics.end());
  return TRUE;
}

void OnClearTics(HWND hwnd, TrackbarState* s, bool redraw) {
  s->tics.clear();
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

// The two ends count as tick marks as well.
LRESULT OnGetNumTics(HWND hwnd, TrackbarState* s) {
  if (StyleOf(hwnd) & TBS_NOTICKS) return 0;
  // Three stored ticks answer 5. Those produced by the automatic frequency are not counted.
  return static_cast<LRESULT>(s->tics.size()) + 2;
}

// The index covers the stored ticks without the two ends, so it stops two short of the count
// above.
LRESULT OnGetTic(TrackbarState* s, size_t index) {
  return index < s->tics.size() ? s->tics[index] : -1;
}

LRESULT OnGetTicPos(HWND hwnd, TrackbarState* s, size_t index) {
  if (index >= s->tics.size()) return -1;
  // A client coordinate along the channel: x for a horizontal bar, y for a vertical one.
  return PixelOf(GeometryOf(hwnd, s), s, s->tics[index]);
}

// The pointer leads into the live vector: the caller must not free it, and the next added or
// cleared tick can make it invalid.
LRESULT OnGetPTics(TrackbarState* s) {
  return s->tics.empty() ? 0 : reinterpret_cast<LRESULT>(s->tics.data());
}

// The ends are stored without checking them against the range or each other; Paint decides whether
// there is anything to draw.
void OnSetSel(HWND hwnd, TrackbarState* s, bool redraw, LONG start, LONG end) {
  s->selStart = start;
  s->selEnd = end;
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}

void OnClearSel(TrackbarState* s) {
  s->selStart = s->selEnd = 0;
}

void OnGetThumbRect(HWND hwnd, TrackbarState* s, RECT* out) {
  if (out) *out = ThumbRect(hwnd, s);
}

void OnGetChannelRect(HWND hwnd, TrackbarState* s, RECT* out) {
  if (out) *out = ChannelRect(hwnd, s);
}

void OnSetThumbLength(HWND hwnd, TrackbarState* s, UINT length) {
  s->thumbLength = length;
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Returns a reference so that the same choice of side serves for reading and for writing.
HWND& BuddySlot(TrackbarState* s, bool left) {
  return left ? s->buddyLeft : s->buddyRight;
}

LRESULT OnSetBuddy(TrackbarState* s, bool left, HWND buddy) {
  // Read before the slot is overwritten, because the former handle is the answer. The buddy window
  // itself is not moved here.
  HWND old = BuddySlot(s, left);
  BuddySlot(s, left) = buddy;
  return reinterpret_cast<LRESULT>(old);
}

}  // namespace

// Gives the client point at the middle of the thumb for a position, without moving anything.
// Positions outside the range are clamped to its ends. In a horizontal 200 by 30 window with
// default range and far-side ticks, 50 gives (100, 12). On failure the point is left untouched.
bool TrackbarPointFor(HWND hwnd, int position, POINT* point) {
  auto* s = StateOf<TrackbarState>(hwnd);
  if (!s || !point) return false;
  Geometry g = GeometryOf(hwnd, s);
  int along = PixelOf(g, s, std::clamp<LONG>(position, s->min, s->max));
  int across = g.thumbTop + g.thumbLen / 2;
  *point = Vertical(hwnd) ? POINT{across, along} : POINT{along, across};
  return true;
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT r; ControlStateMessage<TrackbarState>(hwnd, msg, wParam, lParam, &r)) return r;
  auto* s = StateOf<TrackbarState>(hwnd);
  // Without state there is nothing to work on, so the message gets the system's default treatment.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE:
      // Asks a dialog to pass the arrow keys here instead of using them to move the focus.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocus(hwnd, s, msg == WM_SETFOCUS);
      return 0;
    case WM_ENABLE:
      OnEnable(hwnd);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_KEYUP:
      OnKeyUp(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(hwnd, s, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, s, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(hwnd, s);
      return 0;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(hwnd, s, reinterpret_cast<HWND>(lParam));
      return 0;
    case TBM_GETPOS:
      return s->pos;
    case TBM_GETRANGEMIN:
      return s->min;
    case TBM_GETRANGEMAX:
      return s->max;
    case TBM_SETPOS:
      SetPos(hwnd, s, static_cast<LONG>(lParam));
      return 0;
    case TBM_SETPOSNOTIFY:
      OnSetPosNotify(hwnd, s, static_cast<LONG>(lParam));
      return 0;
    case TBM_SETRANGE:
      // The two halves are signed 16-bit positions.
      OnSetRange(hwnd, s, wParam != 0, static_cast<SHORT>(LOWORD(lParam)),
                 static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case TBM_SETRANGEMIN:
      OnSetRangeMin(hwnd, s, wParam != 0, static_cast<LONG>(lParam));
      return 0;
    case TBM_SETRANGEMAX:
      OnSetRangeMax(hwnd, s, wParam != 0, static_cast<LONG>(lParam));
      return 0;
    case TBM_SETPAGESIZE:
      return OnSetPageSize(s, static_cast<LONG>(lParam));
    case TBM_GETPAGESIZE:
      return s->page;
    case TBM_SETLINESIZE:
      return OnSetLineSize(s, static_cast<LONG>(lParam));
    case TBM_GETLINESIZE:
      return s->line;
    case TBM_SETTICFREQ:
      OnSetTicFreq(hwnd, s, static_cast<LONG>(wParam));
      return 0;
    case TBM_SETTIC:
      return OnSetTic(hwnd, s, static_cast<LONG>(lParam));
    case TBM_CLEARTICS:
      OnClearTics(hwnd, s, wParam != 0);
      return 0;
    case TBM_GETNUMTICS:
      return OnGetNumTics(hwnd, s);
    case TBM_GETTIC:
      return OnGetTic(s, static_cast<size_t>(wParam));
    case TBM_GETTICPOS:
      return OnGetTicPos(hwnd, s, static_cast<size_t>(wParam));
    case TBM_GETPTICS:
      return OnGetPTics(s);
    case TBM_SETSEL:
      // Both ends are signed 16-bit halves, so 0xFFFF means -1. The two messages below set one end
      // each from the full 32-bit value.
      OnSetSel(hwnd, s, wParam != 0, static_cast<SHORT>(LOWORD(lParam)),
               static_cast<SHORT>(HIWORD(lParam)));
      return 0;
    case TBM_SETSELSTART:
      s->selStart = static_cast<LONG>(lParam);
      return 0;
    case TBM_SETSELEND:
      s->selEnd = static_cast<LONG>(lParam);
      return 0;
    case TBM_GETSELSTART:
      return s->selStart;
    case TBM_GETSELEND:
      return s->selEnd;
    case TBM_CLEARSEL:
      OnClearSel(s);
      return 0;
    case TBM_GETTHUMBRECT:
      OnGetThumbRect(hwnd, s, reinterpret_cast<RECT*>(lParam));
      return 0;
    case TBM_GETCHANNELRECT:
      OnGetChannelRect(hwnd, s, reinterpret_cast<RECT*>(lParam));
      return 0;
    case TBM_SETTHUMBLENGTH:
      OnSetThumbLength(hwnd, s, static_cast<UINT>(wParam));
      return 0;
    case TBM_GETTHUMBLENGTH:
      // Answers the length in use, which is the fitted one unless a fixed length applies.
      return GeometryOf(hwnd, s).thumbLen;
    case TBM_SETBUDDY:
      return OnSetBuddy(s, wParam != 0, reinterpret_cast<HWND>(lParam));
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(BuddySlot(s, wParam != 0));
    default:
      return ControlDefaultProc(hwnd, msg, wParam, lParam, s, Paint);
  }
}

}  // namespace kelv::user
