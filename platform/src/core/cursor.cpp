// Cursors: module cursors by id, the system cursors, and their validated handles.
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "gdi_internal.h"
#include "handle_table.h"
#include "win32/resources.h"

namespace {

using kelv::core::CursorPicture;
using kelv::core::HandleTable;

struct Cursor {
  UINT id;
  // Shared cursors live in the cache and survive DestroyCursor; the others belong to whoever
  // loaded them.
  bool shared;
  CursorPicture picture;  // a copy: it outlives the module it came from
};

struct CursorState {
  std::mutex mutex;
  HandleTable<Cursor> table{kelv::core::kCursorTag};
  // Shared cursors by (instance, id, width, height); instance 0 for system cursors.
  std::map<std::tuple<uint32_t, UINT, int, int>, uint32_t> shared;
  // Counts the live cursors that are not shared: Load raises it and DestroyCursor lowers it, both
  // under mutex.
  int owned = 0;
};

CursorState& State() {
  static CursorState& s = *new CursorState;
  return s;
}

// The picture of cursor id: the module's resource, or with a null instance a system cursor.
bool FindPicture(HINSTANCE instance, UINT id, CursorPicture* out) {
  if (!instance) return kelv::core::SystemCursorPicture(id, out);
  const kelv::res::ModuleResources* res = KelvModuleResources(instance);
  if (!res || !res->cursors) return false;
  for (uint32_t i = 0; i < res->cursorCount; ++i) {
    const kelv::res::CursorEntry& c = res->cursors[i];
    // An entry without pixels or with an empty size is passed over, so Resize can divide by the
    // width and height.
    if (c.id != id || !c.pixels || c.width <= 0 || c.height <= 0) continue;
    out->width = c.width;
    out->height = c.height;
    out->hotX = c.hotX;
    out->hotY = c.hotY;
    out->pixels.assign(c.pixels, c.pixels + static_cast<size_t>(c.width) * c.height);
    return true;
  }
  return false;
}

void Resize(CursorPicture* p, int width, int height) {
  if (width == p->width && height == p->height) return;
  p->pixels = kelv::core::ScalePixels(p->pixels.data(), p->width, p->height, width, height);
  // The hot spot must be scaled before width and height are overwritten. Going from 32 to 48
  // pixels moves a hotX of 5 to 5 * 48 / 32 = 7, rounded down.
  p->hotX = p->hotX * width / p->width;
  p->hotY = p->hotY * height / p->height;
  p->width = width;
  p->height = height;
}

HCURSOR Load(HINSTANCE instance, UINT id, int cx, int cy, bool shared) {
  CursorState& s = State();
  // The lock is held from the cache lookup to the insertion, so two threads asking for the same
  // shared cursor get one handle.
  std::lock_guard lock(s.mutex);
  // The key holds the size as requested, before 0 is replaced by the picture's own. Asking for 0 x
  // 0 and for the actual size therefore makes two entries.
  auto key = std::make_tuple(HandleToULong(instance), id, cx, cy);
  if (shared) {
    auto it = s.shared.find(key);
    if (it != s.shared.end()) return HandleFromULong<HCURSOR>(it->second);
  }
  Cursor cursor{id, shared, {}};
  if (!FindPicture(instance, id, &cursor.picture)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // A size of 0 or less keeps the picture's own dimension, separately for each axis.
  Resize(&cursor.picture, cx > 0 ? cx : cursor.picture.width, cy > 0 ? cy : cursor.picture.height);
  uint32_t h = s.table.Add(std::move(cursor));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (shared) {
    s.shared.emplace(key, h);
  } else {
    ++s.owned;
  }
  return HandleFromULong<HCURSOR>(h);
}

}  // namespace

namespace kelv::core {

int OwnedCursorCount() {
  CursorState& s = State();
  std::lock_guard lock(s.mutex);
  return s.owned;
}

HANDLE LoadCursorImage(HINSTANCE instance, UINT id, int cx, int cy, UINT flags) {
  // LR_DEFAULTSIZE with no size asks for the system cursor size, which is 32 x 32.
  if ((flags & LR_DEFAULTSIZE) && cx == 0) cx = 32;
  if ((flags & LR_DEFAULTSIZE) && cy == 0) cy = 32;
  return Load(instance, id, cx, cy, flags & LR_SHARED);
}

}  // namespace kelv::core

extern "C" WINBASEAPI HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Names given as strings are refused, because module cursors are looked up by number; the id is
  // the low 16 bits of the pointer.
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return Load(instance, static_cast<UINT>(reinterpret_cast<uintptr_t>(name) & 0xFFFF), 0, 0, true);
}

extern "C" WINBASEAPI BOOL DestroyCursor(HCURSOR cursor) {
  CursorState& s = State();
  std::lock_guard lock(s.mutex);
  Cursor* c = s.table.Find(cursor);
  if (!c) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  // Destroying a shared cursor succeeds without doing anything, since other callers and the cache
  // still use its handle.
  if (c->shared) return TRUE;
  s.table.Remove(cursor);
  --s.owned;
  return TRUE;
}

extern "C" WINBASEAPI BOOL KelvCursorInfo(HCURSOR cursor, int* width, int* height, int* hotX,
                                          int* hotY, const uint32_t** pixels, UINT* id) {
  CursorState& s = State();
  std::lock_guard lock(s.mutex);
  Cursor* c = s.table.Find(cursor);
  if (!c) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
  }
  if (width) *width = c->picture.width;
  if (height) *height = c->picture.height;
  if (hotX) *hotX = c->picture.hotX;
  if (hotY) *hotY = c->picture.hotY;
  // This points at the cursor's own pixels, not a copy: the caller must not free it, nor use it
  // once the cursor is destroyed.
  if (pixels) *pixels = c->picture.pixels.data();
  if (id) *id = c->id;
  return TRUE;
}
