// Placement of windows: frames, SetWindowPos and deferred batches, showing and
// enabling, coordinates and mapping, rectangle helpers and invalidation.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "user/window_impl.h"

namespace kelv::user {

namespace {

// Keeps the geometry, stacking, visibility and update state of windows. Each window's rect and
// client are stored in its parent's client coordinates, or screen coordinates without a parent, so
// conversions add up client origins along the parent chain. MoveWindow, ShowWindow and deferred
// batches all end in SetWindowPos, which negotiates by messages, commits the result and marks
// areas for repainting. Messages are sent outside the LockedWindow scopes, and since a handler may
// destroy the window, it is looked up again afterwards. This mask is the flag pattern of a request
// that changes nothing.
constexpr UINT kNoPosChange =
    SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE;
// Masking with this and comparing to kNoPosChange tests for a no-op: all five no-change bits set,
// and no frame, show or hide bit.
constexpr UINT kStatusFlags = kNoPosChange | SWP_FRAMECHANGED | SWP_HIDEWINDOW | SWP_SHOWWINDOW;
// Must match the height of the bar DrawFrame paints.
constexpr int kCaptionHeight = 18;

// A window counts as its own descendant here, so the focus checks also cover the window itself.
bool IsDescendant(HWND ancestor, HWND window) {
  return ancestor && window && (ancestor == window || IsChild(ancestor, window));
}

// Normalises the flags of a position request against the window as it is now.
void FixFlags(const Window* w, WINDOWPOS* wp) {
  // Unused coordinates are filled from the current rectangle, so later steps can read x, y, cx and
  // cy whatever the flags say.
  if (wp->flags & SWP_NOMOVE) {
    wp->x = w->rect.left;
    wp->y = w->rect.top;
  }
  if (wp->flags & SWP_NOSIZE) {
    wp->cx = w->rect.right - w->rect.left;
    wp->cy = w->rect.bottom - w->rect.top;
  }
  if (wp->cx < 0) wp->cx = 0;
  if (wp->cy < 0) wp->cy = 0;
  // A request for the present position or size is turned into a no-change flag, which later saves
  // the size calculation and the change message.
  if (wp->x == w->rect.left && wp->y == w->rect.top) wp->flags |= SWP_NOMOVE;
  if (wp->cx == w->rect.right - w->rect.left && wp->cy == w->rect.bottom - w->rect.top)
    wp->flags |= SWP_NOSIZE;
  if ((wp->flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) wp->flags &= ~SWP_SHOWWINDOW;
  if ((wp->flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) wp->flags &= ~SWP_HIDEWINDOW;
  if (!(wp->flags & SWP_NOZORDER)) {
    // A window cannot be placed behind itself, so the stacking request is dropped.
    if (wp->hwndInsertAfter == w->handle) wp->flags |= SWP_NOZORDER;
  }
}

// The result points into live state and is valid only while the lock is held. It is null when the
// parent no longer exists.
std::vector<HWND>* SiblingListLocked(Window* w) {
  if (!w->parent) return &GlobalState().topLevel;
  Window* p = PeekWindowLocked(w->parent);
  return p ? &p->children : nullptr;
}

// Moves the window in its sibling list; false when it is already there.
bool Restack(Window* w, HWND after) {
  std::vector<HWND>* list = SiblingListLocked(w);
  if (!list) return false;
  // The copy serves both to undo a failed move and to detect an unchanged order. With A, B, C,
  // placing C after A gives A, C, B and true; placing B after A gives the same list and false.
  std::vector<HWND> old = *list;
  list->erase(std::remove(list->begin(), list->end(), w->handle), list->end());
  // The front of the list is the top of the z-order. The topmost and non-topmost requests are
  // treated like HWND_TOP.
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    list->insert(list->begin(), w->handle);
  } else if (after == HWND_BOTTOM) {
    list->push_back(w->handle);
  } else {
    auto it = std::find(list->begin(), list->end(), after);
    // The window was already erased from the list, so the old order has to be restored when the
    // reference is not a sibling.
    if (it == list->end()) {
      *list = old;
      return false;
    }
    list->insert(it + 1, w->handle);
  }
  return *list != old;
}

// Widens the update to the full client area, replacing any smaller pending rectangle. An earlier
// erase request survives a later call without one. Call after w->client is updated, since the size
// is taken from it.
void MarkDirtyLocked(Window* w, bool erase) {
  w->updatePending = true;
  w->erasePending = w->erasePending || erase;
  w->update = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

}  // namespace

// Border styles exclude each other in this order, while the client and static edges add to them. A
// thick frame with caption and client edge gives 4 + 2 = 6 on the left, right and bottom, and 6 +
// 18 = 24 on top. DrawFrame must be changed along with these numbers.
RECT FrameInsets(DWORD style, DWORD exStyle) {
  int edge = 0;
  if (style & WS_THICKFRAME) {
    edge = 4;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    edge = 3;
  } else if (style & WS_BORDER) {
    edge = 1;
  }
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  RECT r{edge, edge, edge, edge};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
  if (style & WS_VSCROLL) r.right += 16;
  if (style & WS_HSCROLL) r.bottom += 16;
  return r;
}

// Sums client origins up to the top-level window. A top-level client at (104, 122) holding a child
// client at (10, 20) gives (114, 142). Null stands for the screen with origin (0, 0); an unknown
// window also leaves (0, 0) but returns false.
bool ClientOriginOnScreen(HWND window, POINT* origin) {
  origin->x = origin->y = 0;
  if (!window) return true;
  LockedWindow found(window);
  if (!found) return false;
  for (Window* w = found.get(); w;) {
    origin->x += w->client.left;
    origin->y += w->client.top;
    w = w->parent ? PeekWindowLocked(w->parent) : nullptr;
  }
  return true;
}

}  // namespace kelv::user

using namespace kelv::user;

// Grows a desired client rectangle to the window rectangle around it. With WS_CAPTION alone the
// edge is 3 and the top 21, so {0, 0, 200, 100} becomes {-3, -21, 203, 103}.
extern "C" WINBASEAPI BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD exStyle) {
  if (!rect) return FALSE;
  RECT in = FrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

// Works in stages: check and normalise the request, let the window amend it, compute the client
// area, commit under the lock, then report. The order matters because each stage uses the values
// left by the one before.
extern "C" WINBASEAPI BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                                        int height, UINT flags) {
  WINDOWPOS wp{window, insertAfter, x, y, width, height, flags & 0x67FF};
  RECT oldRect{};
  RECT oldClient{};
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    if (w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The special values are not windows and skip this check. A real reference must share the
    // parent, because Restack searches only one sibling list.
    if (insertAfter && insertAfter != HWND_TOP && insertAfter != HWND_BOTTOM &&
        insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST &&
        !(wp.flags & SWP_NOZORDER)) {
      Window* a = FindWindowLocked(insertAfter);
      if (!a) return FALSE;
      if (a->parent != w->parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
    }
    FixFlags(w.get(), &wp);
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) {
    SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    LockedWindow w(window);
    if (!w) return FALSE;
    // The handler may have rewritten wp, so the flags are normalised again before its values are
    // used.
    FixFlags(w.get(), &wp);
  }
  RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
  {
    LockedWindow w(window);
    if (!w) return FALSE;
    oldRect = w->rect;
    oldClient = w->client;
  }
  RECT newClient = oldClient;
  // For a pure move the client area shifts with the window: if left goes from 10 to 30, a client
  // left of 14 becomes 34.
  OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  if (!(wp.flags & SWP_NOSIZE) || (wp.flags & SWP_FRAMECHANGED)) {
    // The first rectangle carries the new window rectangle in and the new client rectangle out;
    // the others give the old window and client rectangles.
    NCCALCSIZE_PARAMS p{{newRect, oldRect, oldClient}, &wp};
    SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    newClient = p.rgrc[0];
  }
  HWND parent = nullptr;
  {
    LockedWindow w(window);
    if (!w) return FALSE;
    w->rect = newRect;
    w->client = newClient;
    // Restacking that leaves the order as it was is recorded as no change, so it alone causes no
    // repaint or message.
    if (!(wp.flags & SWP_NOZORDER) && !Restack(w.get(), wp.hwndInsertAfter))
      wp.flags |= SWP_NOZORDER;
    if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    // The client flags compare the computed rectangles, because a frame change can alter the
    // client area while the outer size stays the same.
    if (newClient.right - newClient.left == oldClient.right - oldClient.left &&
        newClient.bottom - newClient.top == oldClient.bottom - oldClient.top)
      wp.flags |= SWP_NOCLIENTSIZE;
    if (newClient.left == oldClient.left && newClient.top == oldClient.top)
      wp.flags |= SWP_NOCLIENTMOVE;
    if (!(wp.flags & SWP_NOREDRAW) && (wp.flags & kStatusFlags) != kNoPosChange) {
      MarkDirtyLocked(w.get(), true);
      parent = w->parent;
      // The parent is repainted too, since a moved or hidden window uncovers parts of it.
      if (Window* p = parent ? PeekWindowLocked(parent) : nullptr) MarkDirtyLocked(p, true);
    }
  }
  // A request that turned out to change nothing sends no WM_WINDOWPOSCHANGED.
  if ((wp.flags & kStatusFlags) != kNoPosChange)
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

// Leaves stacking and activation alone. A false repaint suppresses the dirty marking in
// SetWindowPos, but not its messages.
extern "C" WINBASEAPI BOOL MoveWindow(HWND window, int x, int y, int width, int height,
                                      BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// ---- deferred batches ----------------------------------------------------------------

namespace {

// Holds at most one entry per window, in the order the windows were first deferred.
struct DeferBatch {
  std::vector<WINDOWPOS> entries;
};

// Batches have their own handles: tag 0x31 in bits 24-30, a growing serial below.
struct BatchTable {
  // Guards both the map and the serial.
  std::mutex lock;
  std::unordered_map<uint32_t, DeferBatch> batches;
  uint32_t next = 1;
};
BatchTable& Batches() {
  // Allocated once and never destroyed, so the table stays usable while other static objects are
  // torn down at exit.
  static BatchTable& table = *new BatchTable;
  return table;
}

HDWP AddBatch() {
  BatchTable& t = Batches();
  std::lock_guard<std::mutex> l(t.lock);
  uint32_t value;
  do {
    // The first handle is 0x31000001. After serial 0x00FFFFFF the count returns to 1, so zero is
    // not used, and the loop passes over handles still in the map.
    value = (0x31u << 24) | t.next;
    t.next = t.next >= 0x00FFFFFF ? 1 : t.next + 1;
  } while (t.batches.count(value));
  t.batches[value];
  return HandleFromULong<HDWP>(value);
}

// Runs f on the batch under the table lock; false for a bad handle.
template <class F>
bool WithBatch(HDWP batch, F&& f) {
  BatchTable& t = Batches();
  std::lock_guard<std::mutex> l(t.lock);
  auto it = t.batches.find(HandleToULong(batch));
  if (it == t.batches.end()) return false;
  // The mutex is not recursive: f must not call AddBatch, WithBatch or FreeBatch, or the thread
  // would deadlock.
  f(it->second);
  return true;
}

void FreeBatch(HDWP batch) {
  BatchTable& t = Batches();
  std::lock_guard<std::mutex> l(t.lock);
  t.batches.erase(HandleToULong(batch));
}

}  // namespace

// The count is only checked for being negative; the entry vector grows as needed.
extern "C" WINBASEAPI HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddBatch();
}

extern "C" WINBASEAPI HDWP DeferWindowPos(HDWP batch, HWND window, HWND insertAfter, int x, int y,
                                          int width, int height, UINT flags) {
  // The empty callback only tests that the handle exists.
  if (!WithBatch(batch, [](DeferBatch&) {})) {
    SetLastError(ERROR_INVALID_DWP_HANDLE);
    return nullptr;
  }
  // A dead window discards the whole batch, including entries already collected, so the caller
  // must not go on using the old handle.
  if (!IsWindow(window)) {
    FreeBatch(batch);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  WithBatch(batch, [&](DeferBatch& b) {
    for (WINDOWPOS& e : b.entries) {
      if (e.hwnd != window) continue;
      // A second request for the same window merges into the first.
      if (!(flags & SWP_NOMOVE)) {
        e.x = x;
        e.y = y;
        e.flags &= ~SWP_NOMOVE;
      }
      if (!(flags & SWP_NOSIZE)) {
        e.cx = width;
        e.cy = height;
        e.flags &= ~SWP_NOSIZE;
      }
      if (!(flags & SWP_NOZORDER)) {
        e.hwndInsertAfter = insertAfter;
        e.flags &= ~SWP_NOZORDER;
      }
      // Show, hide and frame-change bits accumulate; other flags, such as SWP_NOACTIVATE, stay as
      // the first request gave them.
      e.flags |= flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED);
      return;
    }
    b.entries.push_back(WINDOWPOS{window, insertAfter, x, y, width, height, flags});
  });
  return batch;
}

extern "C" WINBASEAPI BOOL EndDeferWindowPos(HDWP batch) {
  std::vector<WINDOWPOS> entries;
  // The entries are moved out so that SetWindowPos runs without the table lock; its messages may
  // reach handlers that use batches themselves.
  if (!WithBatch(batch, [&](DeferBatch& b) { entries = std::move(b.entries); })) {
    SetLastError(ERROR_INVALID_DWP_HANDLE);
    return FALSE;
  }
  // The handle is used up before any window moves, even if a placement later fails.
  FreeBatch(batch);
  BOOL ok = TRUE;
  for (const WINDOWPOS& e : entries) {
    // Windows destroyed since they were deferred are skipped without counting as failures. A
    // failed placement does not stop or undo the others.
    if (!IsWindow(e.hwnd)) continue;
    if (!SetWindowPos(e.hwnd, e.hwndInsertAfter, e.x, e.y, e.cx, e.cy, e.flags)) ok = FALSE;
  }
  return ok;
}

// ---- showing and enabling ------------------------------------------------------------

extern "C" WINBASEAPI BOOL ShowWindow(HWND window, int command) {
  bool wasVisible;
  bool child;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    child = (w->style & WS_CHILD) != 0;
  }
  // Every command except SW_HIDE counts as showing.
  bool show = command != SW_HIDE;
  // The result is the earlier visibility, not success; if nothing changes, no message is sent.
  if (show == wasVisible) return wasVisible;
  SendMessageA(window, WM_SHOWWINDOW, show, 0);
  if (!IsWindow(window)) return wasVisible;
  // With these flags the zero position and size passed below are ignored and filled in by
  // FixFlags.
  UINT flags = (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  if (child || command == SW_SHOWNA || command == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
  if (!show) {
    // Focus must not stay inside a hidden window: it goes to the parent of a child window, or to
    // none for others.
    HWND focus = GetFocus();
    if (focus && IsDescendant(window, focus)) SetFocus(child ? GetParent(window) : nullptr);
  }
  return wasVisible;
}

extern "C" WINBASEAPI BOOL IsWindowVisible(HWND window) {
  LockedWindow w(window);
  return w && VisibleLocked(w.get()) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, so FALSE does not by itself mean
// failure.
extern "C" WINBASEAPI BOOL EnableWindow(HWND window, BOOL enable) {
  bool wasDisabled;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    wasDisabled = (w->style & WS_DISABLED) != 0;
  }
  if (enable && wasDisabled) {
    {
      LockedWindow w(window);
      if (!w) return TRUE;
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
      MarkDirtyLocked(w.get(), true);
    }
    SendMessageA(window, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    // Lets the window leave modes such as mouse capture while still enabled. The handler may
    // destroy it, hence the new lookup.
    SendMessageA(window, WM_CANCELMODE, 0, 0);
    {
      LockedWindow w(window);
      if (!w) return FALSE;
      w->style |= WS_DISABLED;
      MarkDirtyLocked(w.get(), true);
    }
    HWND focus = GetFocus();
    // Focus leaves the window and its descendants before WM_ENABLE tells it about the change.
    if (focus && IsDescendant(window, focus)) SetFocus(nullptr);
    SendMessageA(window, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

extern "C" WINBASEAPI BOOL IsWindowEnabled(HWND window) {
  LockedWindow w(window, LockedWindow::Report);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- coordinates ---------------------------------------------------------------------

extern "C" WINBASEAPI BOOL GetWindowRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  RECT r;
  HWND parent;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    r = w->rect;
    parent = w->parent;
  }
  POINT o;
  // The stored rectangle is relative to the parent's client area, so that origin is added; without
  // a parent it is zero.
  ClientOriginOnScreen(parent, &o);
  OffsetRect(&r, o.x, o.y);
  *rect = r;
  return TRUE;
}

// The result starts at (0, 0), so right and bottom are the client width and height.
extern "C" WINBASEAPI BOOL GetClientRect(HWND window, LPRECT rect) {
  if (!rect) return FALSE;
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

extern "C" WINBASEAPI BOOL ScreenToClient(HWND window, LPPOINT point) {
  POINT o;
  // ClientOriginOnScreen accepts null as the screen, so the IsWindow test is what rejects a null
  // window. The point stays unchanged on failure.
  if (!point || !IsWindow(window) || !ClientOriginOnScreen(window, &o)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

extern "C" WINBASEAPI BOOL ClientToScreen(HWND window, LPPOINT point) {
  POINT o;
  if (!point || !IsWindow(window) || !ClientOriginOnScreen(window, &o)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

extern "C" WINBASEAPI int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a;
  POINT b;
  if ((from && !IsWindow(from)) || (to && !IsWindow(to))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The desktop is treated as the screen, with origin (0, 0).
  if (from == GetDesktopWindow()) from = nullptr;
  if (to == GetDesktopWindow()) to = nullptr;
  ClientOriginOnScreen(from, &a);
  ClientOriginOnScreen(to, &b);
  // One offset serves all points. From origin (100, 50) to origin (30, 20) it is (70, 30), so (5,
  // 5) maps to (75, 35).
  int dx = a.x - b.x;
  int dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Two windows with equal origins give a result of 0, the same as failure; clearing the last
  // error lets the caller tell them apart.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

extern "C" WINBASEAPI HWND ChildWindowFromPoint(HWND parent, POINT point) {
  RECT client;
  if (!GetClientRect(parent, &client)) return nullptr;
  if (!PtInRect(&client, point)) return nullptr;
  LockedWindow p(parent);
  // Front to back, so the upper of two overlapping children wins. Only direct children are tried,
  // hidden ones included, and the parent itself is the answer when none matches.
  for (HWND h : p->children) {
    Window* c = PeekWindowLocked(h);
    if (c && PtInRect(&c->rect, point)) return h;
  }
  return parent;
}

extern "C" WINBASEAPI HWND WindowFromPoint(POINT point) {
  std::vector<HWND> tops;
  {
    Lock lock(GlobalState().lock);
    tops = GlobalState().topLevel;
  }
  for (HWND top : tops) {
    if (!IsWindowVisible(top)) continue;
    RECT r;
    GetWindowRect(top, &r);
    if (!PtInRect(&r, point)) continue;
    HWND found = top;
    // Goes down one level per turn, until no visible child contains the point.
    for (;;) {
      HWND next = nullptr;
      LockedWindow w(found);
      POINT o;
      ClientOriginOnScreen(found, &o);
      // Child rectangles are relative to this window's client area, so the screen point is
      // converted anew at each level.
      POINT local{point.x - o.x, point.y - o.y};
      for (HWND h : w->children) {
        Window* c = PeekWindowLocked(h);
        if (c && (c->style & WS_VISIBLE) && PtInRect(&c->rect, local)) {
          next = h;
          break;
        }
      }
      if (!next) return found;
      found = next;
    }
  }
  return nullptr;
}

// ---- invalidation --------------------------------------------------------------------

extern "C" WINBASEAPI BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase) {
  if (!window) return TRUE;
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  RECT all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT add = rect ? *rect : all;
  // Clipped to the client area. Even if nothing remains, the window is still marked as pending
  // below.
  IntersectRect(&add, &add, &all);
  if (w->updatePending) {
    // One bounding rectangle is kept: {0, 0, 10, 10} and {50, 50, 60, 60} become {0, 0, 60, 60},
    // including the space between.
    UnionRect(&w->update, &w->update, &add);
  } else {
    w->update = add;
  }
  w->updatePending = true;
  w->erasePending = w->erasePending || erase;
  return TRUE;
}

// Clears the whole pending state, whatever rectangle is passed.
extern "C" WINBASEAPI BOOL ValidateRect(HWND window, LPCRECT) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  w->updatePending = false;
  w->erasePending = false;
  w->update = RECT{};
  return TRUE;
}

extern "C" WINBASEAPI BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  LockedWindow w(window, LockedWindow::Report);
  if (!w) return FALSE;
  if (rect) *rect = w->updatePending ? w->update : RECT{};
  return w->updatePending ? TRUE : FALSE;
}

extern "C" WINBASEAPI BOOL UpdateWindow(HWND window) {
  bool paint;
  std::vector<HWND> children;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    paint = w->updatePending && VisibleLocked(w.get());
    // Copied under the lock, because paint handlers may create or destroy children before the loop
    // below reaches them.
    children = w->children;
  }
  if (paint) {
    SendMessageA(window, WM_PAINT, 0, 0);
    // Ends the pending state even if the handler did not validate the window itself.
    ValidateRect(window, nullptr);
  }
  for (HWND c : children) {
    if (IsWindow(c)) UpdateWindow(c);
  }
  return TRUE;
}

extern "C" WINBASEAPI BOOL RedrawWindow(HWND window, LPCRECT rect, HRGN, UINT flags) {
  // The order lets one call with RDW_INVALIDATE and RDW_UPDATENOW mark the area and paint it at
  // once.
  if (flags & RDW_INVALIDATE) InvalidateRect(window, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(window, rect);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(window);
  return IsWindow(window) || !window;
}

// ---- rectangles ----------------------------------------------------------------------

extern "C" WINBASEAPI BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
extern "C" WINBASEAPI BOOL SetRectEmpty(LPRECT r) {
  return SetRect(r, 0, 0, 0, 0);
}
extern "C" WINBASEAPI BOOL CopyRect(LPRECT to, const RECT* from) {
  if (!to || !from) return FALSE;
  *to = *from;
  return TRUE;
}
extern "C" WINBASEAPI BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Negative amounts shrink the rectangle, as DrawFrame does to step inwards.
extern "C" WINBASEAPI BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}
// Null and inverted rectangles count as empty too.
extern "C" WINBASEAPI BOOL IsRectEmpty(const RECT* r) {
  return !r || r->right <= r->left || r->bottom <= r->top;
}
extern "C" WINBASEAPI BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Computed in a local first, so out may be the same rectangle as a or b, as in InvalidateRect.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}
extern "C" WINBASEAPI BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle is left out, so its coordinates do not stretch the result.
  if (IsRectEmpty(a)) {
    *out = *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}
extern "C" WINBASEAPI BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
         a->bottom == b->bottom;
}
// Right and bottom are exclusive: {0, 0, 10, 10} contains (9, 9) but not (10, 10), so adjoining
// rectangles share no point.
extern "C" WINBASEAPI BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
