// Device contexts: window DCs for the painter pass running on the calling thread (or
// for measuring only), memory DCs, the state a DC keeps (colours, modes, alignment,
// origin), and GetDC / BeginPaint and their counterparts.
#include "user/dc.h"

#include <cstring>

#include "user/gdi_objects.h"
#include "user/window_impl.h"

namespace kelv::user {

namespace {

// Makes DeviceContext objects, enters them in the GDI object table and changes their state by
// handle. GetDC, GetWindowDC and BeginPaint go through MakeWindowDC, which takes surface, clip and
// origin from the thread's PaintPass when the window lies visibly inside its root; otherwise the
// DC gets no surface there. Each DC must be given back, through ReleaseDC, EndPaint or DeleteDC,
// which delete it by way of DeleteObject.
void DestroyDC(void* o) {
  delete static_cast<DeviceContext*>(o);
}

const KelvGdiObjectOps kDCOps{DestroyDC, nullptr};

// Starts a DC with the usual stock brush, pen and font, so that drawing works before anything is
// selected.
DeviceContext* NewDC() {
  auto* dc = new DeviceContext;
  dc->brush = Stock().objects[WHITE_BRUSH];
  dc->pen = Stock().objects[BLACK_PEN];
  dc->font = Stock().objects[SYSTEM_FONT];
  return dc;
}

// Whether window is root or inside it and visible up to it.
bool InsidePass(HWND root, HWND window) {
  LockedWindow found(window);
  for (Window* w = found.get(); w;) {
    // Tested before visibility, so a hidden root still counts; a hidden window below it does not.
    if (w->handle == root) return true;
    if (!(w->style & WS_VISIBLE)) return false;
    w = w->parent ? PeekWindowLocked(w->parent) : nullptr;
  }
  return false;
}

}  // namespace

// Returns a reference so that the painter can set and clear it. Each thread has its own, so a pass
// on one thread does not affect DCs made on another.
PaintPass*& CurrentPaintPass() {
  thread_local PaintPass* pass = nullptr;
  return pass;
}

COLORREF SysColor(int index) {
  return GetSysColor(index);
}

// COLORREF keeps red in the low byte and ARGB keeps blue there, so the two trade places:
// 0x00332211 becomes 0xFF112233, fully opaque.
uint32_t ToArgb(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// Finds window DCs only and gives null for a memory DC; AnyDC takes both.
DeviceContext* FindDC(HDC dc) {
  return static_cast<DeviceContext*>(KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(dc), OBJ_DC));
}

HDC MakeWindowDC(HWND window, bool wholeWindow) {
  // A null window passes and gives a DC tied to no window, with no surface.
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  DeviceContext* dc = NewDC();
  dc->window = window;
  PaintPass* pass = CurrentPaintPass();
  if (window && pass && InsidePass(pass->root, window)) {
    RECT rootRect;
    GetWindowRect(pass->root, &rootRect);
    // Clip and origin are in surface coordinates, with (0, 0) at the root window's top left
    // corner.
    RECT clip{0, 0, pass->surface.width, pass->surface.height};
    // Every ancestor up to the root clips to its client area.
    LockedWindow w(window);
    POINT clientOrigin;
    ClientOriginOnScreen(window, &clientOrigin);
    RECT own;
    if (wholeWindow) {
      GetWindowRect(window, &own);
    } else {
      own =
          RECT{clientOrigin.x, clientOrigin.y, clientOrigin.x + (w->client.right - w->client.left),
               clientOrigin.y + (w->client.bottom - w->client.top)};
    }
    // From screen to surface: with the root at (100, 50), a client origin of (140, 80) becomes
    // (40, 30).
    OffsetRect(&own, -rootRect.left, -rootRect.top);
    IntersectRect(&clip, &clip, &own);
    // Walks up from the parent and includes the root's own client area, then stops. For the root
    // itself the walk is empty.
    for (Window* a = w->parent && w->handle != pass->root ? PeekWindowLocked(w->parent) : nullptr;
         a; a = (a->handle == pass->root || !a->parent) ? nullptr : PeekWindowLocked(a->parent)) {
      POINT o;
      ClientOriginOnScreen(a->handle, &o);
      RECT c{o.x, o.y, o.x + (a->client.right - a->client.left),
             o.y + (a->client.bottom - a->client.top)};
      OffsetRect(&c, -rootRect.left, -rootRect.top);
      IntersectRect(&clip, &clip, &c);
    }
    dc->surface = pass->surface;
    dc->clip = clip;
    if (wholeWindow) {
      RECT wr;
      GetWindowRect(window, &wr);
      dc->origin = POINT{wr.left - rootRect.left, wr.top - rootRect.top};
    } else {
      dc->origin = POINT{clientOrigin.x - rootRect.left, clientOrigin.y - rootRect.top};
    }
  }
  HGDIOBJ h = KelvGdiAddObject(OBJ_DC, dc, &kDCOps);
  // The table did not take the object, so it is still owned here; the caller gets a null handle.
  if (!h) delete dc;
  return reinterpret_cast<HDC>(h);
}

// Used by the state functions below. It sets the last error on an unknown handle, so they only
// return their own failure value.
DeviceContext* AnyDC(HDC h) {
  DeviceContext* dc = FindDC(h);
  if (!dc)
    dc = static_cast<DeviceContext*>(KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(h), OBJ_MEMDC));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI HDC CreateCompatibleDC(HDC) {
  DeviceContext* dc = NewDC();
  // The DC passed in is not used, so null will do.
  dc->memory = true;
  HGDIOBJ h = KelvGdiAddObject(OBJ_MEMDC, dc, &kDCOps);
  if (!h) delete dc;
  return reinterpret_cast<HDC>(h);
}

extern "C" WINBASEAPI BOOL DeleteDC(HDC dc) {
  // Checked first so that a handle to another kind of object, such as a font, is refused and not
  // deleted.
  if (!KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(dc), OBJ_MEMDC) && !FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return DeleteObject(reinterpret_cast<HGDIOBJ>(dc));
}

// ---- DC state ------------------------------------------------------------------------

extern "C" WINBASEAPI COLORREF SetTextColor(HDC h, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->text;
  // Keeps the three colour bytes and drops the top one: 0x02332211 is stored as 0x00332211.
  dc->text = c & 0xFFFFFF;
  return old;
}
extern "C" WINBASEAPI COLORREF GetTextColor(HDC h) {
  DeviceContext* dc = AnyDC(h);
  return dc ? dc->text : CLR_INVALID;
}
extern "C" WINBASEAPI COLORREF SetBkColor(HDC h, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->background;
  dc->background = c & 0xFFFFFF;
  return old;
}
extern "C" WINBASEAPI COLORREF GetBkColor(HDC h) {
  DeviceContext* dc = AnyDC(h);
  return dc ? dc->background : CLR_INVALID;
}
extern "C" WINBASEAPI int SetBkMode(HDC h, int mode) {
  DeviceContext* dc = AnyDC(h);
  // An unknown mode leaves the old one in place; 0 is neither of the two valid modes, so it marks
  // failure.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
extern "C" WINBASEAPI int GetBkMode(HDC h) {
  DeviceContext* dc = AnyDC(h);
  return dc ? dc->bkMode : 0;
}
extern "C" WINBASEAPI UINT SetTextAlign(HDC h, UINT align) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return 0xFFFFFFFFu;
  UINT old = dc->align;
  dc->align = align;
  return old;
}
extern "C" WINBASEAPI COLORREF SetDCBrushColor(HDC h, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->dcBrush;
  dc->dcBrush = c & 0xFFFFFF;
  return old;
}
extern "C" WINBASEAPI COLORREF SetDCPenColor(HDC h, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->dcPen;
  dc->dcPen = c & 0xFFFFFF;
  return old;
}
extern "C" WINBASEAPI int GetDeviceCaps(HDC h, int index) {
  // The answers do not depend on the DC, so the handle is not checked.
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    default:
      (void)h;
      return 0;
  }
}
extern "C" WINBASEAPI BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT previous) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  // The viewport origin shifts drawing relative to the DC's own origin.
  static thread_local int dummy = 0;
  (void)dummy;
  if (previous) *previous = POINT{0, 0};
  dc->origin.x += x;
  dc->origin.y += y;
  return TRUE;
}

// ---- window DCs and painting ---------------------------------------------------------

extern "C" WINBASEAPI HDC GetDC(HWND window) {
  return MakeWindowDC(window, false);
}
extern "C" WINBASEAPI HDC GetWindowDC(HWND window) {
  return MakeWindowDC(window, true);
}

extern "C" WINBASEAPI int ReleaseDC(HWND, HDC dc) {
  // A memory DC is refused here and must go to DeleteDC.
  if (!FindDC(dc)) return 0;
  return DeleteObject(reinterpret_cast<HGDIOBJ>(dc)) ? 1 : 0;
}

extern "C" WINBASEAPI HDC BeginPaint(HWND window, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  // Cleared before anything can fail, so a later EndPaint finds a null DC, which ReleaseDC turns
  // down.
  std::memset(ps, 0, sizeof *ps);
  bool erase;
  RECT update;
  {
    // The lock covers only this block: GetDC looks the window up again, and WM_ERASEBKGND runs the
    // window's own code.
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return nullptr;
    erase = w->erasePending;
    // With no update pending, the whole client area is reported as needing paint.
    update = w->updatePending
                 ? w->update
                 : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    // Cleared before any painting, so an invalidation made while painting stays pending for the
    // next WM_PAINT.
    w->updatePending = false;
    w->erasePending = false;
  }
  HDC dc = GetDC(window);
  ps->hdc = dc;
  ps->rcPaint = update;
  ps->fErase = TRUE;
  if (erase && dc)
    ps->fErase =
        SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

extern "C" WINBASEAPI BOOL EndPaint(HWND window, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // Only the DC is left to give back, as BeginPaint has already cleared the pending update.
  ReleaseDC(window, ps->hdc);
  return TRUE;
}
