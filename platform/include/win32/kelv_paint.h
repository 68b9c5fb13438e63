// The painter of the headless window system: draws a window and its visible children
// into a 32-bit image so that a page can be looked at, and writes such images as PNG.
#pragma once

#ifdef _WIN32
#error "win32/kelv_paint.h belongs to the headless platform; the module must not use it"
#endif

#include "win32/user.h"

// Draws window (its whole window rectangle, frame included) with its visible children
// into pixels, 0xAARRGGBB, top-down, the window's top-left corner at (0, 0); stride is
// the distance between rows in pixels (0: width). Each window paints itself through
// WM_ERASEBKGND and WM_PAINT with a DC on the image, parents before children, bottom of
// the z-order first. Pixels outside the window are left as they are. FALSE for a bad
// handle or image.
extern "C" WINBASEAPI BOOL KelvPaintWindow(HWND window, uint32_t* pixels, int width, int height,
                                           int stride);
// Writes width x height 0xAARRGGBB pixels (rows packed) to path as an 8-bit RGBA PNG.
extern "C" WINBASEAPI BOOL KelvWritePng(const char* path, const uint32_t* pixels, int width,
                                        int height);
