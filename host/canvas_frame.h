// The canvas frame. Host images and selection masks keep picture rows (row 0 at the top,
// as files and users see them); every position a plug-in gives or receives (canvas
// rectangles and buffers, selection masks, tool points and paths) has y pointing up,
// y = 0 being the picture's bottom row, like the file filters' bottom-up buffers. A
// rectangle's top is its smaller y there, and a buffer's first row is that row. These
// helpers are the one place the two meet; each map is its own inverse.
#pragma once

#include <algorithm>
#include <cstdint>

#include "win32/types.h"

namespace kelv::host {

// Picture row <-> canvas y in a picture height rows high.
constexpr int32_t FlipRow(int32_t y, int32_t height) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{height} - 1 - y, INT32_MIN, INT32_MAX));
}

// A rectangle between the frames: rows [top, bottom) become [height - bottom,
// height - top). The empty rectangle {0, 0, 0, 0} stays empty.
constexpr RECT FlipRect(const RECT& r, int32_t height) {
  if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) return r;
  auto flip = [height](int32_t y) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{height} - y, INT32_MIN, INT32_MAX));
  };
  return RECT{r.left, flip(r.bottom), r.right, flip(r.top)};
}

// One fixed-point unit is 1/16384 of a pixel; a pixel's centre is pixel * 16384 + 8192.
constexpr int32_t kFixedOne = 16384;
constexpr int32_t PixelCentre(int32_t pixel) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(int64_t{pixel} * kFixedOne + kFixedOne / 2, INT32_MIN, INT32_MAX));
}

}  // namespace kelv::host
