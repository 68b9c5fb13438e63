// Strings, bitmaps and dialog templates of registered modules.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <tuple>
#include <vector>

#include "gdi_internal.h"
#include "win32/resources.h"

namespace {

using kelv::res::ModuleResources;

// Finds strings, bitmaps and dialog templates by number in the tables KelvModuleResources gives
// for an instance. Every table is searched by the same linear FindById, and a miss is reported as
// ERROR_RESOURCE_NAME_NOT_FOUND. Bitmap requests pass from LoadImageA to LoadBitmapImage, which
// copies or scales the stored pixels, recolours them in MapColors and wraps them in a bitmap
// handle. LR_SHARED requests also use one cache for the whole process, whose mutex stays locked
// from the lookup to the insert.
template <class Entry>
const Entry* FindById(const Entry* entries, uint32_t count, UINT id) {
  // A module without this kind of table counts as a miss.
  if (!entries) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    // With duplicate ids the first entry wins. The result points into the module's own table, so
    // it is not to be freed.
    if (entries[i].id == id) return &entries[i];
  }
  return nullptr;
}

// 0xAARRGGBB of a COLORREF, keeping alpha.
uint32_t WithColor(uint32_t pixel, COLORREF c) {
  // COLORREF keeps red in the low byte and pixels keep blue there, so the channels swap places:
  // 0xFF808080 with RGB(16, 132, 208) gives 0xFF1084D0.
  return (pixel & 0xFF000000u) | (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) |
         GetBValue(c);
}

// LR_LOADTRANSPARENT first (it takes precedence), then LR_LOADMAP3DCOLORS.
void MapColors(std::vector<uint32_t>& pixels, UINT flags) {
  if (pixels.empty()) return;
  bool transparent = flags & LR_LOADTRANSPARENT;
  bool map3d = flags & LR_LOADMAP3DCOLORS;
  // Read before the loop, because the loop may overwrite the first pixel. Alpha is masked off here
  // and in each comparison, so only the colour has to match.
  uint32_t background = pixels[0] & 0x00FFFFFFu;
  COLORREF window = GetSysColor(COLOR_WINDOW);
  COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
  COLORREF face = GetSysColor(COLOR_3DFACE);
  COLORREF light = GetSysColor(COLOR_3DLIGHT);
  for (uint32_t& p : pixels) {
    uint32_t rgb = p & 0x00FFFFFFu;
    // Each pixel is replaced at most once. With both flags set, a 0xC0C0C0 background becomes the
    // window colour, not the face colour.
    if (transparent && rgb == background) {
      p = WithColor(p, window);
    } else if (map3d && rgb == 0x808080u) {
      p = WithColor(p, shadow);
    } else if (map3d && rgb == 0xC0C0C0u) {
      p = WithColor(p, face);
    } else if (map3d && rgb == 0xDFDFDFu) {
      p = WithColor(p, light);
    }
  }
}

// Shared images: one per (instance, id, size, flags), never destroyed.
struct SharedBitmaps {
  std::mutex mutex;
  std::map<std::tuple<uint32_t, UINT, int, int, UINT>, HBITMAP> cache;
};
SharedBitmaps& Shared() {
  // Left on the heap on purpose, so no destructor runs at exit while other code may still load
  // images.
  static SharedBitmaps& s = *new SharedBitmaps;
  return s;
}

HANDLE NotFound() {
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HBITMAP LoadBitmapImage(HINSTANCE instance, UINT id, int cx, int cy, UINT flags) {
  const ModuleResources* res = KelvModuleResources(instance);
  const kelv::res::BitmapEntry* entry =
      res ? FindById(res->bitmaps, res->bitmapCount, id) : nullptr;
  if (!entry || !entry->pixels || entry->width <= 0 || entry->height <= 0) {
    return static_cast<HBITMAP>(NotFound());
  }
  // Zero means the stored size. It is resolved before the key is built, so a request for 0 x 0 and
  // one for the exact stored size share a cache entry.
  int width = cx > 0 ? cx : entry->width;
  int height = cy > 0 ? cy : entry->height;
  bool shared = flags & LR_SHARED;
  // Besides id and size, the key holds just the two flags that change pixels.
  auto key = std::make_tuple(HandleToULong(instance), id, width, height,
                             flags & (LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
  SharedBitmaps& s = Shared();
  std::unique_lock lock(s.mutex, std::defer_lock);
  if (shared) {
    // Held until return, so two threads asking for the same image cannot both create it.
    lock.lock();
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
  }
  std::vector<uint32_t> pixels;
  try {
    if (width == entry->width && height == entry->height) {
      pixels.assign(entry->pixels, entry->pixels + size_t(width) * size_t(height));
    } else {
      pixels = kelv::core::ScalePixels(entry->pixels, entry->width, entry->height, width, height);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  MapColors(pixels, flags);
  // Recolouring comes after scaling, so the background is the first pixel of the scaled picture.
  HBITMAP bitmap = kelv::core::NewBitmap(width, height, std::move(pixels), shared);
  // A failed creation is not cached, and the next request tries again.
  if (shared && bitmap) s.cache.emplace(key, bitmap);
  return bitmap;
}

}  // namespace

extern "C" WINBASEAPI int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ModuleResources* res = KelvModuleResources(instance);
  const kelv::res::StringEntry* entry =
      res ? FindById(res->strings, res->stringCount, id) : nullptr;
  if (!entry || !entry->text) {
    // A caller that ignores the result still gets a terminated string; the capacity check above
    // guarantees room for this byte.
    buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t length = std::strlen(entry->text);
  // Leaves one byte for the terminator: "Hello" with a capacity of 4 copies "Hel" and returns 3.
  size_t copied =
      length < static_cast<size_t>(capacity) ? length : static_cast<size_t>(capacity) - 1;
  std::memcpy(buffer, entry->text, copied);
  buffer[copied] = 0;
  return static_cast<int>(copied);
}

extern "C" WINBASEAPI HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy,
                                        UINT flags) {
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Resources here are numbered; names, and pictures loaded from files, do not exist.
  if (!IS_INTRESOURCE(name) || (flags & LR_LOADFROMFILE)) return NotFound();
  UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name) & 0xFFFF);
  switch (type) {
    case IMAGE_BITMAP:
      return LoadBitmapImage(instance, id, cx, cy, flags);
    case IMAGE_CURSOR:
      return kelv::core::LoadCursorImage(instance, id, cx, cy, flags);
    case IMAGE_ICON:
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return nullptr;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

extern "C" WINBASEAPI HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  return static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

extern "C" WINBASEAPI const kelv::res::DialogTemplate* KelvFindDialogTemplate(HINSTANCE instance,
                                                                              UINT id) {
  const ModuleResources* res = KelvModuleResources(instance);
  const kelv::res::DialogTemplate* entry =
      res ? FindById(res->dialogs, res->dialogCount, id) : nullptr;
  if (!entry) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return entry;
}
