// The painter: draws a window tree into a 32-bit image (frames by the painter, client
// areas by the windows themselves through WM_PAINT), and writes images as PNG.
#include <png.h>

#include <cstdio>
#include <vector>

#include "user/dc.h"
#include "user/window_impl.h"
#include "win32/kelv_paint.h"

namespace kelv::user {

namespace {

// Paints a window and its visible descendants into a caller's pixel buffer, and encodes such
// buffers as PNG. KelvPaintWindow installs a PaintPass naming the root window and target surface,
// then PaintTree draws each frame, has the window paint its client area through WM_PAINT, and
// recurses into the children. The border, caption and scroll bar widths drawn here must equal the
// insets FrameInsets reserves in position.cpp, or frames and client areas would overlap or leave
// gaps. KelvWritePng is independent of the pass and needs rows packed without stride.
void DrawFrame(HWND window) {
  DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  DWORD ex = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  RECT wr;
  GetWindowRect(window, &wr);
  RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
  HDC hdc = GetWindowDC(window);
  DeviceContext* dc = FindDC(hdc);
  if (!dc) return;
  // DrawEdge takes 2 pixels and BF_ADJUST shrinks r past them; the two one-pixel FrameRects bring
  // this border to 4, and the dialog border below stops at 3.
  if (style & WS_THICKFRAME) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
  } else if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) {
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    InflateRect(&r, -1, -1);
  } else if (style & WS_BORDER) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  // WS_CAPTION combines WS_BORDER and WS_DLGFRAME, so both bits are compared; a plain nonzero test
  // would give bordered windows a title bar.
  if ((style & WS_CAPTION) == WS_CAPTION) {
    RECT bar{r.left, r.top, r.right, r.top + 18};
    FillSolid(dc, RECT{bar.left, bar.top, bar.right, bar.bottom - 1},
              GetSysColor(COLOR_ACTIVECAPTION));
    FillSolid(dc, RECT{bar.left, bar.bottom - 1, bar.right, bar.bottom}, GetSysColor(COLOR_3DFACE));
    char text[256];
    int n = GetWindowTextA(window, text, sizeof text);
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT tr{bar.left + 4, bar.top, bar.right - 4, bar.bottom - 1};
    DrawTextA(hdc, text, n, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // Later edges and scroll bars start below the caption.
    r.top = bar.bottom;
  }
  if (ex & WS_EX_CLIENTEDGE) DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (ex & WS_EX_STATICEDGE) DrawEdge(hdc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (style & WS_VSCROLL)
    FillSolid(dc, RECT{r.right - 16, r.top, r.right, r.bottom}, GetSysColor(COLOR_SCROLLBAR));
  if (style & WS_HSCROLL)
    FillSolid(dc, RECT{r.left, r.bottom - 16, r.right, r.bottom}, GetSysColor(COLOR_SCROLLBAR));
  ReleaseDC(window, hdc);
}

void PaintTree(HWND window) {
  DrawFrame(window);
  // Marks the whole client area with erase, so the window repaints fully even if nothing was
  // pending.
  InvalidateRect(window, nullptr, TRUE);
  SendMessageA(window, WM_PAINT, 0, 0);
  ValidateRect(window, nullptr);
  std::vector<HWND> children;
  {
    LockedWindow w(window);
    if (!w) return;
    // The list is copied so that no lock is held while children run their paint handlers, which
    // may change it.
    children = w->children;
  }
  // The bottom of the z-order first, so windows above cover it.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (IsWindow(*it) && (GetWindowLongA(*it, GWL_STYLE) & WS_VISIBLE)) PaintTree(*it);
  }
}

}  // namespace

}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI BOOL KelvPaintWindow(HWND window, uint32_t* pixels, int width, int height,
                                           int stride) {
  // Stride counts pixels, not bytes; zero means packed rows.
  if (stride == 0) stride = width;
  if (!pixels || width <= 0 || height <= 0 || stride < width) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    LockedWindow w(window, LockedWindow::Report);
    if (!w) return FALSE;
    if (w->thread != CurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  PaintPass pass{window, Surface{pixels, width, height, stride}};
  // The previous pass is put back afterwards, so a paint handler may itself call KelvPaintWindow.
  // The pass lives on this stack and must not stay installed after return.
  PaintPass* saved = CurrentPaintPass();
  CurrentPaintPass() = &pass;
  PaintTree(window);
  CurrentPaintPass() = saved;
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvWritePng(const char* path, const uint32_t* pixels, int width,
                                        int height) {
  if (!path || !pixels || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(width) * 4);
  volatile bool ok = png && info;
  // libpng reports errors by jumping back here, which clears ok and leads to the shared cleanup.
  // The row buffer is built earlier, so the jump does not bypass its destructor.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* src = pixels + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // Turns a 0xAARRGGBB value into R, G, B, A bytes: 0x80112233 becomes 11 22 33 80.
        row[4 * x] = static_cast<png_byte>(src[x] >> 16);
        row[4 * x + 1] = static_cast<png_byte>(src[x] >> 8);
        row[4 * x + 2] = static_cast<png_byte>(src[x]);
        row[4 * x + 3] = static_cast<png_byte>(src[x] >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, info);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose flushes buffered data, so a full disk may show up only here; either failure removes the
  // partial file.
  bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::remove(path);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
