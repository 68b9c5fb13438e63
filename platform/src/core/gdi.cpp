// The GDI object table and bitmaps as owned pixel objects.
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "gdi_internal.h"
#include "handle_table.h"
#include "win32/gdi.h"

namespace {

using kelv::core::HandleTable;

// What a handle stands for. The table knows nothing of the object's layout and works on it through
// ops; a null ops->destroy marks an object that DeleteObject leaves in place.
struct GdiEntry {
  DWORD type;
  void* object;
  const KelvGdiObjectOps* ops;
};

struct GdiState {
  std::mutex mutex;
  HandleTable<GdiEntry> table{kelv::core::kGdiTag};
};

GdiState& State() {
  // Not freed at exit, so objects can still be looked up and deleted from static destructors.
  static GdiState& s = *new GdiState;
  return s;
}

struct Bitmap {
  int width;
  int height;
  UINT bitsPerPixel;  // the depth it was created with; pixels are always 32-bit
  std::vector<uint32_t> pixels;
};

// Bitmaps larger than this are refused rather than risking an allocation that fails
// half-way: 2^28 pixels is 1 GiB of pixel data.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// A null out asks for the size needed, and a buffer that is too small gets 0 and is left
// untouched. GetObjectA calls this with the table mutex held, so it must not call functions that
// lock the table again.
int GetBitmapObject(const void* object, int size, void* out) {
  auto* b = static_cast<const Bitmap*>(object);
  if (!out) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP record{};
  record.bmType = 0;
  record.bmWidth = b->width;
  record.bmHeight = b->height;
  // Describes rows at the creation depth, not the 32-bit storage, rounded up to 16-bit words. A
  // width of 17 at 1 bit gives 32 / 16 * 2 = 4 bytes; a width of 3 at 24 bits gives 87 / 16 * 2 =
  // 10.
  record.bmWidthBytes = static_cast<LONG>((int64_t{b->width} * b->bitsPerPixel + 15) / 16 * 2);
  record.bmPlanes = 1;
  record.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
  record.bmBits = nullptr;
  std::memcpy(out, &record, sizeof record);
  return sizeof(BITMAP);
}

void DestroyBitmap(void* object) {
  delete static_cast<Bitmap*>(object);
}

constexpr KelvGdiObjectOps kBitmapOps{DestroyBitmap, GetBitmapObject};
constexpr KelvGdiObjectOps kPermanentBitmapOps{nullptr, GetBitmapObject};

// Takes over b in every case: the table entry owns it on success, and it is deleted here on
// failure, so callers must not touch it after a null result.
HBITMAP AddBitmap(Bitmap* b, bool permanent) {
  HGDIOBJ h = KelvGdiAddObject(OBJ_BITMAP, b, permanent ? &kPermanentBitmapOps : &kBitmapOps);
  if (!h) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return static_cast<HBITMAP>(h);
}

Bitmap* FindBitmap(HBITMAP bitmap) {
  return static_cast<Bitmap*>(KelvGdiFindObject(bitmap, OBJ_BITMAP));
}

// Reads the device form of one pixel row into 0xAARRGGBB.
void ReadRow(const uint8_t* row, int width, UINT bpp, uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    if (bpp == 32) {
      const uint8_t* p = row + 4 * x;
      // The bytes lie in memory as blue, green, red, alpha, so 10 20 30 FF in hex becomes
      // 0xFF302010.
      out[x] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    } else if (bpp == 24) {
      const uint8_t* p = row + 3 * x;
      // This form has no alpha byte, so the pixel is made opaque.
      out[x] = 0xFF000000u | uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    } else {
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
      bool white = (row[x / 8] >> (7 - x % 8)) & 1;
      out[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
}

}  // namespace

namespace kelv::core {

// pixels must hold width * height values, as nothing here checks it. The vector is moved in, not
// copied, so the one allocation to fail at this point is the Bitmap itself.
HBITMAP NewBitmap(int width, int height, std::vector<uint32_t> pixels, bool permanent) {
  auto* b = new (std::nothrow) Bitmap{width, height, 32, std::move(pixels)};
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return AddBitmap(b, permanent);
}

std::vector<uint32_t> ScalePixels(const uint32_t* pixels, int width, int height, int newWidth,
                                  int newHeight) {
  std::vector<uint32_t> out(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
  for (int y = 0; y < newHeight; ++y) {
    // Rounding down keeps the source row below height: 4 rows scaled to 2 take rows 0 and 2, and 2
    // scaled to 4 take 0, 0, 1, 1. The 64-bit product cannot overflow.
    int sy = static_cast<int>(int64_t{y} * height / newHeight);
    for (int x = 0; x < newWidth; ++x) {
      int sx = static_cast<int>(int64_t{x} * width / newWidth);
      out[static_cast<size_t>(y) * newWidth + x] = pixels[static_cast<size_t>(sy) * width + sx];
    }
  }
  return out;
}

}  // namespace kelv::core

// On failure the object still belongs to the caller, which is why AddBitmap deletes its bitmap
// then.
extern "C" WINBASEAPI HGDIOBJ KelvGdiAddObject(DWORD type, void* object,
                                               const KelvGdiObjectOps* ops) {
  if (!object || !ops || type == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  GdiState& s = State();
  std::lock_guard lock(s.mutex);
  uint32_t h = s.table.Add(GdiEntry{type, object, ops});
  return h ? HandleFromULong<HGDIOBJ>(h) : nullptr;
}

extern "C" WINBASEAPI void* KelvGdiFindObject(HGDIOBJ handle, DWORD type) {
  GdiState& s = State();
  std::lock_guard lock(s.mutex);
  GdiEntry* e = s.table.Find(handle);
  // Type 0 accepts every kind of object. The last error is not set here; callers that report one
  // do so themselves.
  if (!e || (type != 0 && e->type != type)) return nullptr;
  // The lock ends with this call, so the pointer is good only until the object is deleted.
  return e->object;
}

extern "C" WINBASEAPI DWORD GetObjectType(HGDIOBJ handle) {
  GdiState& s = State();
  std::lock_guard lock(s.mutex);
  GdiEntry* e = s.table.Find(handle);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return e->type;
}

extern "C" WINBASEAPI BOOL DeleteObject(HGDIOBJ handle) {
  // The entry is taken out under the lock and destroyed after it. Two threads deleting one handle
  // cannot both get the entry, and destroy may itself use the GDI table without deadlock.
  GdiEntry entry{};
  {
    GdiState& s = State();
    std::lock_guard lock(s.mutex);
    GdiEntry* e = s.table.Find(handle);
    if (!e) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!e->ops->destroy) return TRUE;  // permanent: stock objects, shared images
    s.table.Remove(handle, &entry);
  }
  entry.ops->destroy(entry.object);
  return TRUE;
}

extern "C" WINBASEAPI int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
  GdiState& s = State();
  std::lock_guard lock(s.mutex);
  GdiEntry* e = s.table.Find(handle);
  if (!e || !e->ops->getObject) {
    // A live handle whose type offers no description is told apart from an unknown handle.
    SetLastError(e ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  return e->ops->getObject(e->object, size, out);
}

extern "C" WINBASEAPI int KelvLiveGdiObjects() {
  int count = 0;
  {
    GdiState& s = State();
    std::lock_guard lock(s.mutex);
    s.table.ForEach([&](uint32_t, GdiEntry& e) {
      // Permanent objects have no destroy and are left out, since no caller is expected to free
      // them.
      if (e.ops->destroy) ++count;
    });
  }
  // Called after the mutex is released, so the two locks are not held together.
  return count + kelv::core::OwnedCursorCount();
}

extern "C" WINBASEAPI HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel,
                                           const void* bits) {
  if (width < 0 || height < 0 || planes != 1 ||
      (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty size gives a 1 by 1 monochrome bitmap instead of an error. bits is dropped because it
  // may hold no data for that pixel.
  if (width == 0 || height == 0) {
    width = height = 1;
    bitsPerPixel = 1;
    bits = nullptr;
  }
  // Multiplied in 64 bits, since 65536 * 65536 would overflow an int and slip past the limit.
  if (int64_t{width} * height > kMaxBitmapPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* b = new (std::nothrow) Bitmap{width, height, bitsPerPixel, {}};
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    // The starting picture when bits is null: transparent at 32 bits, opaque black at the depths
    // without alpha, as ReadRow would produce from zero bytes.
    b->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height),
                     bitsPerPixel == 32 ? 0u : 0xFF000000u);
  } catch (const std::bad_alloc&) {
    delete b;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bits) {
    // Device rows are rounded up to whole 16-bit words.
    size_t stride = static_cast<size_t>((int64_t{width} * bitsPerPixel + 15) / 16 * 2);
    auto* src = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
      // Source rows are stride bytes apart, while the stored rows follow each other without
      // padding.
      ReadRow(src + stride * y, width, bitsPerPixel, &b->pixels[static_cast<size_t>(y) * width]);
    }
  }
  return AddBitmap(b, false);
}

extern "C" WINBASEAPI HBITMAP KelvCreateBitmapFromPixels(int width, int height,
                                                         const uint32_t* pixels) {
  // Unlike CreateBitmap, a zero size is refused here.
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (int64_t{width} * height > kMaxBitmapPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::vector<uint32_t> copy;
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  try {
    if (pixels) {
      copy.assign(pixels, pixels + count);
    } else {
      // Without source pixels the bitmap starts fully transparent.
      copy.assign(count, 0u);
    }
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return kelv::core::NewBitmap(width, height, std::move(copy), false);
}

extern "C" WINBASEAPI const uint32_t* KelvBitmapPixels(HBITMAP bitmap, int* width, int* height) {
  return KelvBitmapWritablePixels(bitmap, width, height);
}

extern "C" WINBASEAPI uint32_t* KelvBitmapWritablePixels(HBITMAP bitmap, int* width, int* height) {
  Bitmap* b = FindBitmap(bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Either size pointer may be null, and neither is written when the handle is unknown.
  if (width) *width = b->width;
  if (height) *height = b->height;
  // This is the bitmap's own storage, not a copy: writes change the bitmap at once, and the
  // pointer ends with DeleteObject.
  return b->pixels.data();
}
