// Shared pieces of the black-box page tests: a host window to put pages in and a plug-in
// created through the module's own class factory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/com_ptr.h"
#include "support/host_window.h"
#include "tests/server/module_api.h"
#include "win32/kelv_paint.h"
#include "win32/kernel.h"
#include "win32/user.h"

namespace kelv::test {

template <class T>
host::ComPtr<T> Create(uint8_t xx, REFIID iid) {
  host::ComPtr<T> object;
  EXPECT_EQ(CreateObject(xx, iid, object.put_void()), S_OK) << "class " << int{xx};
  return object;
}

inline RECT ClientOf(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

inline RECT RectIn(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The window's picture as the painter draws it, 0xAARRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Picture Paint(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  Picture picture;
  picture.width = rect.right - rect.left;
  picture.height = rect.bottom - rect.top;
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0xDEADBEEF);
  EXPECT_TRUE(KelvPaintWindow(window, picture.pixels.data(), picture.width, picture.height, 0));
  return picture;
}

// The bounding box of the pixels that are clearly darker than the button face.
inline RECT DarkBox(const Picture& picture) {
  RECT box{picture.width, picture.height, -1, -1};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p = picture.at(x, y);
      int luma = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
      if (luma < 100) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
    }
  }
  return box;
}

}  // namespace kelv::test
