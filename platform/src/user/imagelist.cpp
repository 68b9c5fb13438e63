// Image lists: equal-sized images copied out of bitmaps, with masks, drawn into DCs.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "user/dc.h"
#include "user/window_impl.h"

namespace kelv::user {
namespace {

// Stores lists of equal-sized images as 32-bit ARGB pixels, one vector of cx * cy per image, where
// a pixel of 0 is transparent. Handles are plain numbers looked up in one shared table, and
// WithList does the lookup and runs the work under the table's lock. Adding cuts a bitmap into
// cells and turns a mask or key colour into transparent pixels, so drawing only has to test the
// alpha byte.
struct ImageList {
  int cx = 16;
  int cy = 16;
  UINT flags = 0;
  std::vector<std::vector<uint32_t>> images;
};

// Image lists have their own handles: tag 0x32 in bits 24-30, a growing serial below.
struct ListTable {
  std::mutex lock;
  std::unordered_map<uint32_t, ImageList> lists;
  uint32_t next = 1;
};
// The table is never destroyed, so image lists can still be used while the process shuts down.
ListTable& Lists() {
  static ListTable& t = *new ListTable;
  return t;
}

// Runs f on the list while the lock is held. The lock is not recursive, so f must not call another
// image list function. An unknown handle gives the zero value of f's return type: 0, FALSE or
// null.
template <class F>
auto WithList(HIMAGELIST h, F&& f) -> decltype(f(std::declval<ImageList&>())) {
  ListTable& t = Lists();
  std::lock_guard<std::mutex> l(t.lock);
  auto it = t.lists.find(HandleToULong(h));
  if (it == t.lists.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return decltype(f(std::declval<ImageList&>())){};
  }
  return f(it->second);
}

int AddImages(HIMAGELIST h, HBITMAP image, const uint32_t* mask, int maskW, bool useKey,
              COLORREF key) {
  int w = 0;
  int ht = 0;
  const uint32_t* px = KelvBitmapPixels(image, &w, &ht);
  if (!px) return -1;
  return WithList(h, [&](ImageList& list) -> int {
    // The bitmap is read as a strip of cells. With cx 16, a width of 70 gives 4 images and the
    // last 6 columns are dropped. A width of 10 still gives one image, whose missing columns stay
    // transparent.
    int count = std::max(1, w / list.cx);
    int first = static_cast<int>(list.images.size());
    // The key is turned into the pixel order of the bitmap and loses its alpha, so only the colour
    // is compared.
    uint32_t keyArgb = ToArgb(key) & 0x00FFFFFF;
    for (int i = 0; i < count; ++i) {
      std::vector<uint32_t> img(static_cast<size_t>(list.cx) * list.cy, 0);
      for (int y = 0; y < list.cy && y < ht; ++y) {
        for (int x = 0; x < list.cx && i * list.cx + x < w; ++x) {
          int sx = i * list.cx + x;
          uint32_t p = px[static_cast<size_t>(y) * w + sx] | 0xFF000000u;
          bool clear = false;
          // White in the mask means transparent. Columns beyond the mask's width count as opaque.
          if (mask && sx < maskW)
            clear = (mask[static_cast<size_t>(y) * maskW + sx] & 0x00FFFFFF) == 0x00FFFFFF;
          if (useKey) clear = (p & 0x00FFFFFF) == keyArgb;
          img[static_cast<size_t>(y) * list.cx + x] = clear ? 0 : p;
        }
      }
      list.images.push_back(std::move(img));
    }
    return first;
  });
}

}  // namespace
}  // namespace kelv::user

using namespace kelv::user;

extern "C" WINBASEAPI HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ListTable& t = Lists();
  std::lock_guard<std::mutex> l(t.lock);
  uint32_t value;
  // The first handle is 0x32000001. The serial wraps from 0xFFFFFF to 1, never 0, and the loop
  // then skips numbers whose lists are still alive.
  do {
    value = (0x32u << 24) | t.next;
    t.next = t.next >= 0x00FFFFFF ? 1 : t.next + 1;
  } while (t.lists.count(value));
  ImageList& list = t.lists[value];
  list.cx = cx;
  list.cy = cy;
  list.flags = flags;
  return HandleFromULong<HIMAGELIST>(value);
}

extern "C" WINBASEAPI BOOL ImageList_Destroy(HIMAGELIST h) {
  ListTable& t = Lists();
  std::lock_guard<std::mutex> l(t.lock);
  return t.lists.erase(HandleToULong(h)) ? TRUE : FALSE;
}

extern "C" WINBASEAPI int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask) {
  int mw = 0;
  int mh = 0;
  const uint32_t* m = mask ? KelvBitmapPixels(mask, &mw, &mh) : nullptr;
  return AddImages(h, image, m, mw, false, 0);
}

extern "C" WINBASEAPI int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF mask) {
  // CLR_NONE turns the key off, so every copied pixel is opaque.
  return AddImages(h, image, nullptr, 0, mask != CLR_NONE, mask);
}

extern "C" WINBASEAPI BOOL ImageList_Remove(HIMAGELIST h, int index) {
  return WithList(h, [&](ImageList& list) -> BOOL {
    // An index of -1 empties the list. Removing a single image moves the later ones down by one,
    // so indexes held by callers change.
    if (index == -1) {
      list.images.clear();
      return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list.images.size())) return FALSE;
    list.images.erase(list.images.begin() + index);
    return TRUE;
  });
}

extern "C" WINBASEAPI int ImageList_GetImageCount(HIMAGELIST h) {
  return WithList(h, [](ImageList& list) { return static_cast<int>(list.images.size()); });
}

extern "C" WINBASEAPI BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
  return WithList(h, [&](ImageList& list) -> BOOL {
    if (cx) *cx = list.cx;
    if (cy) *cy = list.cy;
    return TRUE;
  });
}

// The pointer leads into the list's own storage, so it must not be freed and is good only until
// that image is removed or the list destroyed.
extern "C" WINBASEAPI const uint32_t* KelvImageListPixels(HIMAGELIST h, int index) {
  return WithList(h, [&](ImageList& list) -> const uint32_t* {
    if (index < 0 || index >= static_cast<int>(list.images.size())) return nullptr;
    return list.images[static_cast<size_t>(index)].data();
  });
}

extern "C" WINBASEAPI BOOL ImageList_Draw(HIMAGELIST h, int index, HDC hdc, int x, int y, UINT) {
  DeviceContext* dc = FindDC(hdc);
  int cx = 0;
  int cy = 0;
  // The size and the pixels are fetched in two calls, each taking the lock itself, so neither may
  // be made from inside WithList.
  if (!dc || !ImageList_GetIconSize(h, &cx, &cy)) return FALSE;
  const uint32_t* px = KelvImageListPixels(h, index);
  if (!px) return FALSE;
  for (int yy = 0; yy < cy; ++yy) {
    for (int xx = 0; xx < cx; ++xx) {
      uint32_t p = px[static_cast<size_t>(yy) * cx + xx];
      // Pixels with alpha 0 leave the destination alone. The rest are written solid, with red and
      // blue swapped into COLORREF order: 0xFFFF0000 becomes 0x0000FF.
      if (p >> 24) PutPixel(dc, x + xx, y + yy, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    }
  }
  return TRUE;
}
