// Pieces shared by the GDI object table, the resource loaders and the cursors.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/gdi.h"

namespace kelv::core {

// Cursors that their owner must destroy (not the shared ones), for KelvLiveGdiObjects.
int OwnedCursorCount();

// LoadImageA for IMAGE_CURSOR (cursor.cpp).
HANDLE LoadCursorImage(HINSTANCE instance, UINT id, int cx, int cy, UINT flags);

// A 32-bit bitmap owning pixels (0xAARRGGBB top-down); permanent bitmaps survive
// DeleteObject (shared resource images). Null when out of memory.
HBITMAP NewBitmap(int width, int height, std::vector<uint32_t> pixels, bool permanent);

// Nearest-pixel scaling of a top-down picture.
std::vector<uint32_t> ScalePixels(const uint32_t* pixels, int width, int height, int newWidth,
                                  int newHeight);

// The picture of a system cursor (IDC_ number), or false for an unknown number.
struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;
};
bool SystemCursorPicture(unsigned id, CursorPicture* out);

}  // namespace kelv::core
