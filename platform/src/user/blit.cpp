// Block transfers onto a DC: PatBlt's raster operations and bitmaps drawn at a point.
#include "user/dc.h"

#include "user/gdi_objects.h"

using namespace kelv::user;

// Draws solid fills, inversions and bitmaps on a DC. Fills and bitmap pixels go through shared
// helpers, while inversion edits the surface directly and so applies origin and clip itself.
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
    // XOR leaves the top byte alone, and a second inversion restores the colours.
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
      // Bitmap pixels hold red in bits 16 to 23 but COLORREF holds it lowest, so 0x00FF8000
      // becomes RGB(255, 128, 0).
      uint32_t p = px[static_cast<size_t>(yy) * w + xx];
      CoverPixel(dc, x + xx, y + yy, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), 255);
    }
  }
  return TRUE;
}
