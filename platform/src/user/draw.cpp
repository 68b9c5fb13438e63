// Drawing primitives over a DC's pixels (fills, blended pixels, lines, polygons) and the
// shapes of gdi32 and user32 drawn with them: pixels, lines, rectangles, ellipses,
// polygons, FillRect, FrameRect, DrawEdge, DrawFocusRect.
#include "user/dc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "user/gdi_objects.h"

namespace kelv::user {

namespace {

// Mixes argb into the pixel at p by coverage, from 0 to 255. Full coverage overwrites the pixel
// without reading it, and zero or less leaves it alone. In between, each colour channel is
// weighted separately and the alpha byte is set to 0xFF.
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
    // Adding 127 before dividing by 255 rounds to the nearest value instead of down. With s = 100,
    // t = 0 and coverage 129 the sum is 12900, and 13027 / 255 gives 51 where plain division would
    // give 50.
    return static_cast<uint32_t>((s * coverage + t * (255 - coverage) + 127) / 255) << shift;
  };
  *p = 0xFF000000u | mix(16) | mix(8) | mix(0);
}

}  // namespace

// Takes coordinates relative to the DC's origin and turns them into surface coordinates. The clip
// rectangle is in surface coordinates, with right and bottom exclusive. It is the one bound tested
// before the pointer is formed, so it has to lie within the surface.
void CoverPixel(DeviceContext* dc, int x, int y, COLORREF color, int coverage) {
  if (!dc->surface.pixels) return;
  int sx = x + dc->origin.x;
  int sy = y + dc->origin.y;
  if (sx < dc->clip.left || sx >= dc->clip.right || sy < dc->clip.top || sy >= dc->clip.bottom)
    return;
  // The stride counts pixels, not bytes, because the pointer is to uint32_t. Widening sy first
  // makes the row offset a size_t product.
  Blend(dc->surface.pixels + static_cast<size_t>(sy) * dc->surface.stride + sx, ToArgb(color),
        coverage);
}

// Fills the part of r that falls inside the clip; right and bottom are exclusive. An empty
// intersection ends the call, so callers may pass strips that are partly or wholly outside, or
// spans of zero width, as FillPolygon does.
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

// Bresenham's line for all directions: dy is kept negative, and err weighs the steps in x against
// those in y. From (0,0) to (3,1), err starts at 2 and the pixels are (0,0), (1,0) and (2,1). A
// line whose ends are equal draws nothing.
void DrawLine(DeviceContext* dc, int x0, int y0, int x1, int y1, COLORREF color) {
  int dx = std::abs(x1 - x0);
  int dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1;
  int sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The end point is not drawn, as LineTo does.
  while (!(x0 == x1 && y0 == y1)) {
    PutPixel(dc, x0, y0, color);
    // Taken once, before either step changes err, so both tests judge the same position. When both
    // pass, the line moves diagonally.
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

// Scanline fill by the even-odd rule: for each row it collects where the edges cross, sorts the
// crossings and fills between pairs. Where a self-crossing outline covers an area twice, that area
// stays unfilled.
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
    // Rows are sampled at pixel centres. Vertices have whole coordinates, so a centre never hits
    // one, and a closed outline crosses each row an even number of times.
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      POINT a = pts[i];
      POINT b = pts[(i + 1) % count];
      // Skips edges with both ends on the same side of the row centre. This includes horizontal
      // ones, so b.y - a.y below is never zero.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Picks the first pixel whose centre is at or right of the crossing. Crossings at 1.2 and
      // 3.5 give l = 1 and r = 3, filling pixels 1 and 2. Since both ends round alike, polygons
      // sharing an edge neither overlap nor leave a gap there.
      int l = static_cast<int>(std::ceil(xs[i] - 0.5));
      int r = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      FillSolid(dc, RECT{l, y, r, y + 1}, color);
    }
  }
}

}  // namespace kelv::user

using namespace kelv::user;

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
  // The surface keeps red in bits 16 to 23, while a COLORREF has it in the low byte, so the
  // channels change places. Pixel 0xFF112233 comes back as 0x00332211.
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
  // Without a pen colour nothing is drawn, yet the position still moves. The omitted end pixel
  // becomes the first pixel of the next LineTo, so a chain of lines doesn't draw its joints twice.
  if (PenColor(dc, &c)) DrawLine(dc, dc->position.x, dc->position.y, x, y, c);
  dc->position = POINT{x, y};
  return TRUE;
}

extern "C" WINBASEAPI BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  DeviceContext* dc = AnyDC(h);
  if (!dc) return FALSE;
  COLORREF c;
  // The fill covers the whole rectangle first and the outline is painted over its rim, so the
  // order matters. Right and bottom are exclusive: with l = 0 and r = 10 the right side is column
  // 9.
  if (BrushColor(dc, static_cast<HBRUSH>(dc->brush), &c)) FillSolid(dc, RECT{l, t, r, b}, c);
  if (PenColor(dc, &c)) {
    FillSolid(dc, RECT{l, t, r, t + 1}, c);
    FillSolid(dc, RECT{l, b - 1, r, b}, c);
    FillSolid(dc, RECT{l, t, l + 1, b}, c);
    FillSolid(dc, RECT{r - 1, t, r, b}, c);
  }
  return TRUE;
}

// Tests the centre of each pixel in the bounding box against the ellipse equation, scaled so that
// the rim is at 1.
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
      // A second ellipse, one pixel smaller in each radius, separates outline from interior. In a
      // 10 by 10 box on row 5, pixel 0 gives ix = -1.125 and is edge, while pixel 1 gives -0.875
      // and is inside. The floor of 0.5 prevents division by zero when a radius is 1.
      double ix = (x + 0.5 - cx) / std::max(rx - 1, 0.5);
      double iy = (y + 0.5 - cy) / std::max(ry - 1, 0.5);
      bool edge = ix * ix + iy * iy > 1.0;
      // Without a pen, edge pixels fall through to the brush, so the filled shape keeps its full
      // size.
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
  // Two points pass the check above but enclose no area, so FillPolygon returns at once and just
  // the pen draws.
  if (BrushColor(dc, static_cast<HBRUSH>(dc->brush), &c)) FillPolygon(dc, points, count, c);
  if (PenColor(dc, &c)) {
    for (int i = 0; i < count; ++i) {
      POINT a = points[i];
      // The modulo joins the last point to the first, closing the outline.
      POINT b = points[(i + 1) % count];
      DrawLine(dc, a.x, a.y, b.x, b.y, c);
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
  // The strips below are a fixed one pixel thick, so an empty rectangle would still leave marks:
  // with left = right = 5, the left strip would fill column 5.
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
  // Rings are stored outermost first, and the loop below draws them in that order, moving r inward
  // after each. BF_MONO wins over BF_FLAT when both are set.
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
    // Bottom and right come after top and left, so the top-right and bottom-left corners take the
    // bottomRight colour when both sides are drawn.
    if (flags & BF_TOP) FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, rings[i].topLeft);
    if (flags & BF_LEFT) FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, rings[i].topLeft);
    if (flags & BF_BOTTOM)
      FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, rings[i].bottomRight);
    if (flags & BF_RIGHT)
      FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, rings[i].bottomRight);
    // Only the sides named in flags move inward. A 0,0,10,10 rectangle with all four sides and two
    // rings ends as 2,2,8,8, which is what BF_MIDDLE fills and BF_ADJUST hands back.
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
    // In a rectangle one pixel high, top and bottom are the same row; inverting it twice would
    // erase the mark, hence the test.
    if (r->bottom - 1 > r->top) flip(x + ((r->bottom - 1 - r->top) & 1), r->bottom - 1);
  }
  // The top and bottom rows are already done, so this loop stays strictly between them.
  for (int y = r->top + 2; y < r->bottom - 1; y += 2) {
    flip(r->left, y);
    if (r->right - 1 > r->left) flip(r->right - 1 - ((r->right - 1 - r->left) & 1), y);
  }
  return TRUE;
}
