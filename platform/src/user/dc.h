// Device contexts and drawing objects of the window system, and the drawing primitives
// the controls paint with. A DC draws into the image of the painter pass that is running
// on the calling thread, clipped to its window; without a pass it only measures.
#pragma once

#include <memory>
#include <string>

#include "font/font_engine.h"
#include "win32/gdi_text.h"
#include "win32/user.h"

namespace kelv::user {

struct Surface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // pixels per row
};

struct DeviceContext {
  Surface surface;  // pixels null: draws nowhere
  POINT origin{};   // surface coordinates of the DC's (0, 0)
  RECT clip{};      // surface coordinates
  HWND window = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
  HBITMAP bitmap = nullptr;  // memory DCs
  bool memory = false;
  COLORREF text = 0;
  COLORREF background = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT align = TA_TOP | TA_LEFT;
  POINT position{};
  COLORREF dcBrush = 0xFFFFFF;
  COLORREF dcPen = 0;
};

// The painter pass of the calling thread: the root window is drawn with its window
// rectangle's top-left corner at (0, 0) of surface.
struct PaintPass {
  HWND root = nullptr;
  Surface surface;
};
PaintPass*& CurrentPaintPass();

DeviceContext* FindDC(HDC dc);
// A window or memory DC; sets ERROR_INVALID_HANDLE when h is neither.
DeviceContext* AnyDC(HDC h);
// A DC on window's client area (or whole window) for the current pass.
HDC MakeWindowDC(HWND window, bool wholeWindow);
uint32_t ToArgb(COLORREF c);
// The colour a brush paints (false for the null brush). Accepts COLOR_ index + 1 values.
bool BrushColor(DeviceContext* dc, HBRUSH brush, COLORREF* out);
// Fills a rectangle of logical coordinates with a colour.
void FillSolid(DeviceContext* dc, const RECT& r, COLORREF color);
void PutPixel(DeviceContext* dc, int x, int y, COLORREF color);
// Blends color over one pixel with coverage 0 (nothing) to 255 (opaque), inside the clip.
void CoverPixel(DeviceContext* dc, int x, int y, COLORREF color, int coverage);
void DrawLine(DeviceContext* dc, int x0, int y0, int x1, int y1, COLORREF color);
// Fills a polygon (even-odd) with a colour.
void FillPolygon(DeviceContext* dc, const POINT* points, int count, COLORREF color);
// The font selected into the DC, resolved.
std::shared_ptr<font::Font> SelectedFont(DeviceContext* dc);
// Width of text in the DC's font.
int TextWidth(DeviceContext* dc, const char* text, int length);
// Draws text with its top-left corner at (x, y), in color, no background.
void DrawTextRun(DeviceContext* dc, int x, int y, const char* text, int length, COLORREF color);
// Text drawn the classic disabled way: highlight one pixel down-right, then shadow.
void DrawDisabledText(DeviceContext* dc, int x, int y, const char* text, int length);
COLORREF SysColor(int index);

}  // namespace kelv::user
