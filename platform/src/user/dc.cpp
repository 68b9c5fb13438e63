// Device contexts, brushes, pens and fonts, and the drawing functions of gdi32 and
// user32 over the painter's image.
#include "user/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "user/window_impl.h"

namespace kelv::user {

namespace {

struct BrushObject {
  COLORREF color = 0;
  bool null = false;
  int sysIndex = -1;  // a system colour brush follows the current colour
};
struct PenObject {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};
struct FontObject {
  LOGFONTA logFont{};
  std::shared_ptr<font::Font> resolved;
};

void DestroyBrush(void* o) {
  delete static_cast<BrushObject*>(o);
}
void DestroyPen(void* o) {
  delete static_cast<PenObject*>(o);
}
void DestroyFont(void* o) {
  delete static_cast<FontObject*>(o);
}
void DestroyDC(void* o) {
  delete static_cast<DeviceContext*>(o);
}

int GetBrush(const void* o, int size, void* out) {
  if (!out) return sizeof(LOGBRUSH);
  if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
  auto* b = static_cast<const BrushObject*>(o);
  LOGBRUSH lb{static_cast<UINT>(b->null ? BS_NULL : BS_SOLID),
              b->sysIndex >= 0 ? GetSysColor(b->sysIndex) : b->color, 0};
  std::memcpy(out, &lb, sizeof lb);
  return sizeof lb;
}
int GetFont(const void* o, int size, void* out) {
  if (!out) return sizeof(LOGFONTA);
  if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  std::memcpy(out, &static_cast<const FontObject*>(o)->logFont, sizeof(LOGFONTA));
  return sizeof(LOGFONTA);
}

const KelvGdiObjectOps kBrushOps{DestroyBrush, GetBrush};
const KelvGdiObjectOps kPenOps{DestroyPen, nullptr};
const KelvGdiObjectOps kFontOps{DestroyFont, GetFont};
const KelvGdiObjectOps kDCOps{DestroyDC, nullptr};
const KelvGdiObjectOps kStockBrushOps{nullptr, GetBrush};
const KelvGdiObjectOps kStockPenOps{nullptr, nullptr};
const KelvGdiObjectOps kStockFontOps{nullptr, GetFont};

LOGFONTA MakeLogFont(LONG height, LONG weight, const char* face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

struct StockObjects {
  HGDIOBJ objects[20] = {};
  HBRUSH sysBrushes[31] = {};
};

StockObjects& Stock() {
  static StockObjects& stock = *[] {
    auto* s = new StockObjects;
    const COLORREF brushColors[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    for (int i = 0; i < 5; ++i) {
      auto* b = new BrushObject{brushColors[i], false, -1};
      s->objects[i] = KelvGdiAddObject(OBJ_BRUSH, b, &kStockBrushOps);
    }
    s->objects[NULL_BRUSH] =
        KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0, true, -1}, &kStockBrushOps);
    s->objects[DC_BRUSH] =
        KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0xFFFFFF, false, -2}, &kStockBrushOps);
    s->objects[WHITE_PEN] =
        KelvGdiAddObject(OBJ_PEN, new PenObject{PS_SOLID, 1, 0xFFFFFF}, &kStockPenOps);
    s->objects[BLACK_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{PS_SOLID, 1, 0}, &kStockPenOps);
    s->objects[NULL_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{PS_NULL, 1, 0}, &kStockPenOps);
    s->objects[DC_PEN] = KelvGdiAddObject(OBJ_PEN, new PenObject{-2, 1, 0}, &kStockPenOps);
    struct {
      int index;
      LOGFONTA lf;
    } fonts[] = {
        {OEM_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {ANSI_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {ANSI_VAR_FONT, MakeLogFont(-11, FW_NORMAL, "MS Sans Serif")},
        // The system font: a bold sans serif with a 16-pixel cell.
        {SYSTEM_FONT, MakeLogFont(16, FW_BOLD, "MS Sans Serif")},
        {DEVICE_DEFAULT_FONT, MakeLogFont(16, FW_BOLD, "MS Sans Serif")},
        {SYSTEM_FIXED_FONT, MakeLogFont(-13, FW_NORMAL, "Courier New")},
        {DEFAULT_GUI_FONT, MakeLogFont(-11, FW_NORMAL, "MS Shell Dlg")},
    };
    for (auto& f : fonts) {
      s->objects[f.index] =
          KelvGdiAddObject(OBJ_FONT, new FontObject{f.lf, nullptr}, &kStockFontOps);
    }
    for (int i = 0; i < 31; ++i) {
      s->sysBrushes[i] = static_cast<HBRUSH>(
          KelvGdiAddObject(OBJ_BRUSH, new BrushObject{0, false, i}, &kStockBrushOps));
    }
    return s;
  }();
  return stock;
}

FontObject* FindFont(HGDIOBJ h) {
  return static_cast<FontObject*>(KelvGdiFindObject(h, OBJ_FONT));
}
BrushObject* FindBrush(HGDIOBJ h) {
  return static_cast<BrushObject*>(KelvGdiFindObject(h, OBJ_BRUSH));
}
PenObject* FindPen(HGDIOBJ h) {
  return static_cast<PenObject*>(KelvGdiFindObject(h, OBJ_PEN));
}

bool PenColor(DeviceContext* dc, COLORREF* out) {
  PenObject* p = FindPen(dc->pen);
  if (!p || p->style == PS_NULL) return false;
  *out = p->style == -2 ? dc->dcPen : p->color;
  return true;
}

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
    if (w->handle == root) return true;
    if (!(w->style & WS_VISIBLE)) return false;
    w = w->parent ? PeekWindowLocked(w->parent) : nullptr;
  }
  return false;
}

void Blend(uint32_t* p, uint32_t argb, int coverage) {
  if (coverage >= 255) {
    *p = argb;
    return;
  }
  if (coverage <= 0) return;
  uint32_t d = *p;
  auto mix = [&](int shift) {
    int s = (argb >> shift) & 0xFF;
    int t = (d >> shift) & 0xFF;
    return static_cast<uint32_t>((s * coverage + t * (255 - coverage) + 127) / 255) << shift;
  };
  *p = 0xFF000000u | mix(16) | mix(8) | mix(0);
}

void CoverPixel(DeviceContext* dc, int x, int y, COLORREF color, int coverage) {
  if (!dc->surface.pixels) return;
  int sx = x + dc->origin.x;
  int sy = y + dc->origin.y;
  if (sx < dc->clip.left || sx >= dc->clip.right || sy < dc->clip.top || sy >= dc->clip.bottom)
    return;
  Blend(dc->surface.pixels + static_cast<size_t>(sy) * dc->surface.stride + sx, ToArgb(color),
        coverage);
}

std::u32string Decode(const char* text, int length) {
  std::u32string out;
  if (!text) return out;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    out.push_back(font::Cp1252ToUnicode(static_cast<unsigned char>(text[i])));
  return out;
}

}  // namespace

PaintPass*& CurrentPaintPass() {
  thread_local PaintPass* pass = nullptr;
  return pass;
}

COLORREF SysColor(int index) {
  return GetSysColor(index);
}

uint32_t ToArgb(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

DeviceContext* FindDC(HDC dc) {
  return static_cast<DeviceContext*>(KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(dc), OBJ_DC));
}

HDC MakeWindowDC(HWND window, bool wholeWindow) {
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
    OffsetRect(&own, -rootRect.left, -rootRect.top);
    IntersectRect(&clip, &clip, &own);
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
  if (!h) delete dc;
  return reinterpret_cast<HDC>(h);
}

bool BrushColor(DeviceContext* dc, HBRUSH brush, COLORREF* out) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= 31) {
    *out = GetSysColor(static_cast<int>(v - 1));
    return true;
  }
  BrushObject* b = FindBrush(brush);
  if (!b || b->null) return false;
  if (b->sysIndex >= 0) {
    *out = GetSysColor(b->sysIndex);
  } else if (b->sysIndex == -2) {
    *out = dc ? dc->dcBrush : 0xFFFFFF;
  } else {
    *out = b->color;
  }
  return true;
}

void FillSolid(DeviceContext* dc, const RECT& r, COLORREF color) {
  if (!dc->surface.pixels) return;
  RECT s{r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x,
         r.bottom + dc->origin.y};
  if (!IntersectRect(&s, &s, &dc->clip)) return;
  uint32_t argb = ToArgb(color);
  for (int y = s.top; y < s.bottom; ++y) {
    uint32_t* row = dc->surface.pixels + static_cast<size_t>(y) * dc->surface.stride;
    std::fill(row + s.left, row + s.right, argb);
  }
}

void PutPixel(DeviceContext* dc, int x, int y, COLORREF color) {
  CoverPixel(dc, x, y, color, 255);
}

void DrawLine(DeviceContext* dc, int x0, int y0, int x1, int y1, COLORREF color) {
  int dx = std::abs(x1 - x0);
  int dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1;
  int sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The end point is not drawn, as LineTo does.
  while (!(x0 == x1 && y0 == y1)) {
    PutPixel(dc, x0, y0, color);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void FillPolygon(DeviceContext* dc, const POINT* pts, int count, COLORREF color) {
  if (count < 3) return;
  int top = pts[0].y;
  int bottom = pts[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min<int>(top, pts[i].y);
    bottom = std::max<int>(bottom, pts[i].y);
  }
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      POINT a = pts[i];
      POINT b = pts[(i + 1) % count];
      if ((a.y <= cy) == (b.y <= cy)) continue;
      xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      int l = static_cast<int>(std::ceil(xs[i] - 0.5));
      int r = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      FillSolid(dc, RECT{l, y, r, y + 1}, color);
    }
  }
}

std::shared_ptr<font::Font> SelectedFont(DeviceContext* dc) {
  FontObject* f = FindFont(dc->font);
  if (!f) f = FindFont(Stock().objects[SYSTEM_FONT]);
  if (!f) return nullptr;
  if (!f->resolved) f->resolved = font::Resolve(f->logFont);
  return f->resolved;
}

int TextWidth(DeviceContext* dc, const char* text, int length) {
  auto f = SelectedFont(dc);
  if (!f) return 0;
  int w = 0;
  for (char32_t c : Decode(text, length)) w += f->Advance(c);
  return w;
}

void DrawTextRun(DeviceContext* dc, int x, int y, const char* text, int length, COLORREF color) {
  auto f = SelectedFont(dc);
  if (!f) return;
  int baseline = y + f->Metrics().tmAscent;
  int pen = x;
  for (char32_t c : Decode(text, length)) {
    const font::Glyph& g = f->GlyphOf(c);
    if (dc->surface.pixels) {
      for (int gy = 0; gy < g.height; ++gy) {
        for (int gx = 0; gx < g.width; ++gx) {
          int cov = g.coverage[static_cast<size_t>(gy) * g.width + gx];
          if (cov) CoverPixel(dc, pen + g.left + gx, baseline - g.top + gy, color, cov);
        }
      }
    }
    pen += g.advance;
  }
  if (f->Underline()) FillSolid(dc, RECT{x, baseline + 1, pen, baseline + 2}, color);
  if (f->StrikeOut()) {
    int sy = baseline - f->Metrics().tmAscent / 3;
    FillSolid(dc, RECT{x, sy, pen, sy + 1}, color);
  }
}

void DrawDisabledText(DeviceContext* dc, int x, int y, const char* text, int length) {
  DrawTextRun(dc, x + 1, y + 1, text, length, GetSysColor(COLOR_3DHILIGHT));
  DrawTextRun(dc, x, y, text, length, GetSysColor(COLOR_3DSHADOW));
}

}  // namespace kelv::user

using namespace kelv::user;

// ---- objects -------------------------------------------------------------------------

extern "C" WINBASEAPI HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= 20) return nullptr;
  return Stock().objects[index];
}

extern "C" WINBASEAPI HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  return Stock().sysBrushes[index];
}

extern "C" WINBASEAPI HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new BrushObject{color & 0xFFFFFF, false, -1};
  HGDIOBJ h = KelvGdiAddObject(OBJ_BRUSH, b, &kBrushOps);
  if (!h) delete b;
  return static_cast<HBRUSH>(h);
}

extern "C" WINBASEAPI HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  if (lb->lbStyle == BS_NULL) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  return CreateSolidBrush(lb->lbColor);
}

extern "C" WINBASEAPI HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new PenObject{style, std::max(width, 1), color & 0xFFFFFF};
  HGDIOBJ h = KelvGdiAddObject(OBJ_PEN, p, &kPenOps);
  if (!h) delete p;
  return static_cast<HPEN>(h);
}

extern "C" WINBASEAPI HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* f = new FontObject{*lf, nullptr};
  f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
  HGDIOBJ h = KelvGdiAddObject(OBJ_FONT, f, &kFontOps);
  if (!h) delete f;
  return static_cast<HFONT>(h);
}

extern "C" WINBASEAPI HFONT CreateFontA(int height, int width, int escapement, int orientation,
                                        int weight, DWORD italic, DWORD underline, DWORD strikeOut,
                                        DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                                        DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

extern "C" WINBASEAPI BOOL KelvGetLogFont(HFONT hfont, LOGFONTA* out) {
  FontObject* f = FindFont(hfont);
  if (!f || !out) return FALSE;
  *out = f->logFont;
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvFontFile(HFONT hfont, char* path, int capacity, int* faceIndex) {
  FontObject* f = FindFont(hfont);
  if (!f) return FALSE;
  if (!f->resolved) f->resolved = kelv::font::Resolve(f->logFont);
  if (!f->resolved) return FALSE;
  if (path && capacity > 0) {
    std::strncpy(path, f->resolved->File().c_str(), static_cast<size_t>(capacity - 1));
    path[capacity - 1] = 0;
  }
  if (faceIndex) *faceIndex = f->resolved->FaceIndex();
  return TRUE;
}

extern "C" WINBASEAPI HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = FindDC(hdc);
  if (!dc || !object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (GetObjectType(object)) {
    case OBJ_BRUSH:
      old = dc->brush;
      dc->brush = object;
      break;
    case OBJ_PEN:
      old = dc->pen;
      dc->pen = object;
      break;
    case OBJ_FONT:
      old = dc->font;
      dc->font = object;
      break;
    case OBJ_BITMAP: {
      if (!dc->memory) return nullptr;
      int w = 0;
      int h = 0;
      uint32_t* px = KelvBitmapWritablePixels(static_cast<HBITMAP>(object), &w, &h);
      if (!px) return nullptr;
      old = dc->bitmap;
      dc->bitmap = static_cast<HBITMAP>(object);
      dc->surface = Surface{px, w, h, w};
      dc->clip = RECT{0, 0, w, h};
      dc->origin = POINT{0, 0};
      break;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  return old;
}

extern "C" WINBASEAPI HDC CreateCompatibleDC(HDC) {
  DeviceContext* dc = NewDC();
  dc->memory = true;
  HGDIOBJ h = KelvGdiAddObject(OBJ_MEMDC, dc, &kDCOps);
  if (!h) delete dc;
  return reinterpret_cast<HDC>(h);
}

extern "C" WINBASEAPI BOOL DeleteDC(HDC dc) {
  if (!KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(dc), OBJ_MEMDC) && !FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return DeleteObject(reinterpret_cast<HGDIOBJ>(dc));
}

// ---- DC state ------------------------------------------------------------------------

namespace {

DeviceContext* AnyDC(HDC h) {
  DeviceContext* dc = FindDC(h);
  if (!dc)
    dc = static_cast<DeviceContext*>(KelvGdiFindObject(reinterpret_cast<HGDIOBJ>(h), OBJ_MEMDC));
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace

// Memory DCs are found through the same lookup.
namespace kelv::user {
DeviceContext* FindAnyDC(HDC h) {
  return AnyDC(h);
}
}  // namespace kelv::user

extern "C" WINBASEAPI COLORREF SetTextColor(HDC h, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->text;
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

// ---- text ----------------------------------------------------------------------------

extern "C" WINBASEAPI BOOL GetTextExtentPoint32A(HDC h, LPCSTR text, int length, SIZE* size) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !size || (length > 0 && !text)) return FALSE;
  auto f = SelectedFont(dc);
  size->cx = length > 0 ? TextWidth(dc, text, length) : 0;
  size->cy = f ? f->Metrics().tmHeight : 16;
  return TRUE;
}

extern "C" WINBASEAPI BOOL GetTextMetricsA(HDC h, LPTEXTMETRICA metrics) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !metrics) return FALSE;
  auto f = SelectedFont(dc);
  if (!f) return FALSE;
  *metrics = f->Metrics();
  return TRUE;
}

extern "C" WINBASEAPI int GetTextFaceA(HDC h, int capacity, LPSTR face) {
  DeviceContext* dc = AnyDC(h);
  FontObject* f = dc ? FindFont(dc->font) : nullptr;
  if (!f) return 0;
  int n = static_cast<int>(strnlen(f->logFont.lfFaceName, LF_FACESIZE));
  if (!face) return n + 1;
  if (capacity <= 0) return 0;
  n = std::min(n, capacity - 1);
  std::memcpy(face, f->logFont.lfFaceName, static_cast<size_t>(n));
  face[n] = 0;
  return n;
}

extern "C" WINBASEAPI BOOL TextOutA(HDC h, int x, int y, LPCSTR text, int length) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || length < 0 || (length > 0 && !text)) return FALSE;
  auto f = SelectedFont(dc);
  if (!f) return FALSE;
  const TEXTMETRICA& tm = f->Metrics();
  if (dc->align & TA_UPDATECP) {
    x = dc->position.x;
    y = dc->position.y;
  }
  int width = TextWidth(dc, text, length);
  UINT horizontal = dc->align & 6;
  if (horizontal == TA_CENTER) {
    x -= width / 2;
  } else if (horizontal == TA_RIGHT) {
    x -= width;
  }
  UINT vertical = dc->align & 24;
  if (vertical == TA_BASELINE) {
    y -= tm.tmAscent;
  } else if (vertical == TA_BOTTOM) {
    y -= tm.tmHeight;
  }
  if (dc->bkMode == OPAQUE) FillSolid(dc, RECT{x, y, x + width, y + tm.tmHeight}, dc->background);
  DrawTextRun(dc, x, y, text, length, dc->text);
  if (dc->align & TA_UPDATECP) dc->position.x = horizontal == TA_RIGHT ? x : x + width;
  return TRUE;
}

namespace {

struct Line {
  std::string text;
  int underline = -1;  // index of the character after '&', -1 for none
};

// Splits text into lines for DrawTextA: '&' prefixes, tabs, line breaks and word wrap.
std::vector<Line> LayoutLines(DeviceContext* dc, const char* text, int length, UINT format,
                              int width) {
  std::vector<Line> lines;
  Line cur;
  auto push = [&] {
    lines.push_back(cur);
    cur = Line{};
  };
  bool single = format & DT_SINGLELINE;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (!(format & DT_NOPREFIX) && c == '&') {
      if (i + 1 < length && text[i + 1] == '&') {
        cur.text.push_back('&');
        ++i;
      } else if (!(format & DT_HIDEPREFIX)) {
        cur.underline = static_cast<int>(cur.text.size());
      }
      continue;
    }
    if (!single && (c == '\r' || c == '\n')) {
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      push();
      continue;
    }
    if (c == '\t' && (format & DT_EXPANDTABS)) {
      int tab = TextWidth(dc, " ", 1) * 8;
      int w = TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size()));
      while (TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size())) <
             (w / tab + 1) * tab)
        cur.text.push_back(' ');
      continue;
    }
    cur.text.push_back(c);
    if ((format & DT_WORDBREAK) && !single && width > 0 &&
        TextWidth(dc, cur.text.c_str(), static_cast<int>(cur.text.size())) > width) {
      size_t space = cur.text.find_last_of(' ');
      if (space != std::string::npos && space > 0) {
        Line next;
        next.text = cur.text.substr(space + 1);
        cur.text.resize(space);
        if (cur.underline > static_cast<int>(space)) {
          next.underline = cur.underline - static_cast<int>(space) - 1;
          cur.underline = -1;
        }
        lines.push_back(cur);
        cur = next;
      }
    }
  }
  lines.push_back(cur);
  return lines;
}

}  // namespace

extern "C" WINBASEAPI int DrawTextA(HDC h, LPCSTR text, int length, LPRECT rect, UINT format) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !rect || !text) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  auto f = SelectedFont(dc);
  if (!f) return 0;
  int lineHeight =
      f->Metrics().tmHeight + ((format & DT_EXTERNALLEADING) ? f->Metrics().tmExternalLeading : 0);
  std::vector<Line> lines = LayoutLines(dc, text, length, format, rect->right - rect->left);
  int total = lineHeight * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines)
      widest = std::max(widest, TextWidth(dc, l.text.c_str(), static_cast<int>(l.text.size())));
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) {
      y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    } else if (format & DT_BOTTOM) {
      y = rect->bottom - lineHeight;
    }
  }
  RECT savedClip = dc->clip;
  if (!(format & DT_NOCLIP)) {
    RECT c{rect->left + dc->origin.x, rect->top + dc->origin.y, rect->right + dc->origin.x,
           rect->bottom + dc->origin.y};
    IntersectRect(&dc->clip, &dc->clip, &c);
  }
  for (const Line& l : lines) {
    std::string shown = l.text;
    int w = TextWidth(dc, shown.c_str(), static_cast<int>(shown.size()));
    if ((format & DT_END_ELLIPSIS) && w > rect->right - rect->left) {
      while (!shown.empty() &&
             TextWidth(dc, (shown + "...").c_str(), static_cast<int>(shown.size()) + 3) >
                 rect->right - rect->left)
        shown.pop_back();
      shown += "...";
      w = TextWidth(dc, shown.c_str(), static_cast<int>(shown.size()));
    }
    int x = rect->left;
    if (format & DT_CENTER) {
      x = rect->left + (rect->right - rect->left - w) / 2;
    } else if (format & DT_RIGHT) {
      x = rect->right - w;
    }
    if (dc->bkMode == OPAQUE) FillSolid(dc, RECT{x, y, x + w, y + lineHeight}, dc->background);
    DrawTextRun(dc, x, y, shown.c_str(), static_cast<int>(shown.size()), dc->text);
    if (l.underline >= 0 && l.underline < static_cast<int>(shown.size())) {
      int ux = x + TextWidth(dc, shown.c_str(), l.underline);
      int uw = TextWidth(dc, shown.c_str() + l.underline, 1);
      int uy = y + f->Metrics().tmAscent + 1;
      FillSolid(dc, RECT{ux, uy, ux + uw, uy + 1}, dc->text);
    }
    y += lineHeight;
  }
  dc->clip = savedClip;
  return total;
}

// ---- shapes --------------------------------------------------------------------------

extern "C" WINBASEAPI COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return CLR_INVALID;
  PutPixel(dc, x, y, c);
  return c & 0xFFFFFF;
}

extern "C" WINBASEAPI COLORREF GetPixel(HDC h, int x, int y) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !dc->surface.pixels) return CLR_INVALID;
  int sx = x + dc->origin.x;
  int sy = y + dc->origin.y;
  if (sx < dc->clip.left || sx >= dc->clip.right || sy < dc->clip.top || sy >= dc->clip.bottom)
    return CLR_INVALID;
  uint32_t p = dc->surface.pixels[static_cast<size_t>(sy) * dc->surface.stride + sx];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

extern "C" WINBASEAPI BOOL MoveToEx(HDC h, int x, int y, LPPOINT previous) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

extern "C" WINBASEAPI BOOL LineTo(HDC h, int x, int y) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  COLORREF c;
  if (PenColor(dc, &c)) DrawLine(dc, dc->position.x, dc->position.y, x, y, c);
  dc->position = POINT{x, y};
  return TRUE;
}

extern "C" WINBASEAPI BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  COLORREF c;
  if (BrushColor(dc, static_cast<HBRUSH>(dc->brush), &c)) FillSolid(dc, RECT{l, t, r, b}, c);
  if (PenColor(dc, &c)) {
    FillSolid(dc, RECT{l, t, r, t + 1}, c);
    FillSolid(dc, RECT{l, b - 1, r, b}, c);
    FillSolid(dc, RECT{l, t, l + 1, b}, c);
    FillSolid(dc, RECT{r - 1, t, r, b}, c);
  }
  return TRUE;
}

extern "C" WINBASEAPI BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  double cx = (l + r) / 2.0;
  double cy = (t + b) / 2.0;
  double rx = (r - l) / 2.0;
  double ry = (b - t) / 2.0;
  if (rx <= 0 || ry <= 0) return TRUE;
  COLORREF fill = 0;
  COLORREF line = 0;
  bool hasFill = BrushColor(dc, static_cast<HBRUSH>(dc->brush), &fill);
  bool hasLine = PenColor(dc, &line);
  for (int y = t; y < b; ++y) {
    for (int x = l; x < r; ++x) {
      double dx = (x + 0.5 - cx) / rx;
      double dy = (y + 0.5 - cy) / ry;
      double d = dx * dx + dy * dy;
      if (d > 1.0) continue;
      double ix = (x + 0.5 - cx) / std::max(rx - 1, 0.5);
      double iy = (y + 0.5 - cy) / std::max(ry - 1, 0.5);
      bool edge = ix * ix + iy * iy > 1.0;
      if (edge && hasLine) {
        PutPixel(dc, x, y, line);
      } else if (hasFill) {
        PutPixel(dc, x, y, fill);
      }
    }
  }
  return TRUE;
}

extern "C" WINBASEAPI BOOL Polygon(HDC h, const POINT* points, int count) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !points || count < 2) return FALSE;
  COLORREF c;
  if (BrushColor(dc, static_cast<HBRUSH>(dc->brush), &c)) FillPolygon(dc, points, count, c);
  if (PenColor(dc, &c)) {
    for (int i = 0; i < count; ++i) {
      POINT a = points[i];
      POINT b = points[(i + 1) % count];
      DrawLine(dc, a.x, a.y, b.x, b.y, c);
    }
  }
  return TRUE;
}

extern "C" WINBASEAPI BOOL PatBlt(HDC h, int x, int y, int w, int ht, DWORD rop) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  RECT r{x, y, x + w, y + ht};
  if (rop == BLACKNESS) {
    FillSolid(dc, r, 0);
  } else if (rop == WHITENESS) {
    FillSolid(dc, r, 0xFFFFFF);
  } else if (rop == DSTINVERT || rop == PATINVERT) {
    if (!dc->surface.pixels) return TRUE;
    RECT s = r;
    OffsetRect(&s, dc->origin.x, dc->origin.y);
    if (!IntersectRect(&s, &s, &dc->clip)) return TRUE;
    for (int yy = s.top; yy < s.bottom; ++yy) {
      for (int xx = s.left; xx < s.right; ++xx)
        dc->surface.pixels[static_cast<size_t>(yy) * dc->surface.stride + xx] ^= 0x00FFFFFF;
    }
  } else {
    COLORREF c;
    if (BrushColor(dc, static_cast<HBRUSH>(dc->brush), &c)) FillSolid(dc, r, c);
  }
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvDrawBitmap(HDC h, int x, int y, HBITMAP bitmap) {
  DeviceContext* dc = AnyDC(h);
  int w = 0;
  int ht = 0;
  const uint32_t* px = KelvBitmapPixels(bitmap, &w, &ht);
  if (!dc || !px) return FALSE;
  for (int yy = 0; yy < ht; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      uint32_t p = px[static_cast<size_t>(yy) * w + xx];
      CoverPixel(dc, x + xx, y + yy, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), 255);
    }
  }
  return TRUE;
}

// ---- user32 drawing ------------------------------------------------------------------

extern "C" WINBASEAPI int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  DeviceContext* dc = AnyDC(h);
  COLORREF c;
  if (!dc || !rect || !BrushColor(dc, brush, &c)) return 0;
  FillSolid(dc, *rect, c);
  return 1;
}

extern "C" WINBASEAPI int FrameRect(HDC h, const RECT* r, HBRUSH brush) {
  DeviceContext* dc = AnyDC(h);
  COLORREF c;
  if (!dc || !r || !BrushColor(dc, brush, &c)) return 0;
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  FillSolid(dc, RECT{r->left, r->top, r->right, r->top + 1}, c);
  FillSolid(dc, RECT{r->left, r->bottom - 1, r->right, r->bottom}, c);
  FillSolid(dc, RECT{r->left, r->top, r->left + 1, r->bottom}, c);
  FillSolid(dc, RECT{r->right - 1, r->top, r->right, r->bottom}, c);
  return 1;
}

extern "C" WINBASEAPI BOOL DrawEdge(HDC h, LPRECT rect, UINT edge, UINT flags) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  // Classic 3-D colours: raised outer light / dark shadow, raised inner highlight /
  // shadow; sunken edges swap them.
  struct Ring {
    COLORREF topLeft;
    COLORREF bottomRight;
  };
  Ring rings[2];
  int count = 0;
  UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
  UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
  bool mono = flags & BF_MONO;
  bool flat = flags & BF_FLAT;
  if (outer) {
    if (mono) {
      rings[count++] = {GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME)};
    } else if (flat) {
      rings[count++] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW)};
    } else if (outer == BDR_RAISEDOUTER) {
      rings[count++] = {GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW)};
    } else {
      rings[count++] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT)};
    }
  }
  if (inner) {
    if (mono || flat) {
      rings[count++] = {GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE)};
    } else if (inner == BDR_RAISEDINNER) {
      rings[count++] = {GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW)};
    } else {
      rings[count++] = {GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)};
    }
  }
  for (int i = 0; i < count; ++i) {
    if (r.right <= r.left || r.bottom <= r.top) break;
    if (flags & BF_TOP) FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, rings[i].topLeft);
    if (flags & BF_LEFT) FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, rings[i].topLeft);
    if (flags & BF_BOTTOM)
      FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, rings[i].bottomRight);
    if (flags & BF_RIGHT)
      FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, rings[i].bottomRight);
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  }
  if (flags & BF_MIDDLE) FillSolid(dc, r, GetSysColor(mono ? COLOR_WINDOW : COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

extern "C" WINBASEAPI BOOL DrawFocusRect(HDC h, const RECT* r) {
  DeviceContext* dc = AnyDC(h);
  if (!dc || !r) return FALSE;
  if (!dc->surface.pixels) return TRUE;
  // Every other pixel of the outline is inverted.
  auto flip = [&](int x, int y) {
    int sx = x + dc->origin.x;
    int sy = y + dc->origin.y;
    if (sx < dc->clip.left || sx >= dc->clip.right || sy < dc->clip.top || sy >= dc->clip.bottom)
      return;
    dc->surface.pixels[static_cast<size_t>(sy) * dc->surface.stride + sx] ^= 0x00FFFFFF;
  };
  for (int x = r->left; x < r->right; x += 2) {
    flip(x, r->top);
    if (r->bottom - 1 > r->top) flip(x + ((r->bottom - 1 - r->top) & 1), r->bottom - 1);
  }
  for (int y = r->top + 2; y < r->bottom - 1; y += 2) {
    flip(r->left, y);
    if (r->right - 1 > r->left) flip(r->right - 1 - ((r->right - 1 - r->left) & 1), y);
  }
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
  if (!FindDC(dc)) return 0;
  return DeleteObject(reinterpret_cast<HGDIOBJ>(dc)) ? 1 : 0;
}

extern "C" WINBASEAPI HDC BeginPaint(HWND window, LPPAINTSTRUCT ps) {
  if (!ps) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  bool erase;
  RECT update;
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return nullptr;
    erase = w->erasePending;
    update = w->updatePending
                 ? w->update
                 : RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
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
  ReleaseDC(window, ps->hdc);
  return TRUE;
}
