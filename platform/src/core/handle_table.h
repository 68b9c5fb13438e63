// Validated handle values for the platform's object tables (files, keys, modules, GDI
// objects, cursors).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace kelv::core {

// A handle value has bit 31 clear (so it never meets the registry roots 0x8000000x or
// INVALID_HANDLE_VALUE), the table's tag in bits 24-30 and a serial number in bits 0-23.
// The serial number grows with every handle handed out and wraps after 16.7 million, so
// a closed handle does not come back for a long time, and a handle of one table is
// foreign to every other table.
enum HandleTag : uint32_t {
  kFileTag = 0x21,
  kKeyTag = 0x22,
  kModuleTag = 0x23,
  kGdiTag = 0x24,
  kCursorTag = 0x25,
};

// Not locked: every owner guards its table with its own mutex.
template <class T>
class HandleTable {
 public:
  explicit HandleTable(HandleTag tag) : tag_(tag) {}

  // Returns the new handle value, 0 when all serial numbers are in use.
  uint32_t Add(T value) {
    if (entries_.size() >= kSerialMask) return 0;
    for (;;) {
      uint32_t serial = next_;
      next_ = (next_ & kSerialMask) == kSerialMask ? 1 : next_ + 1;
      uint32_t handle = (static_cast<uint32_t>(tag_) << 24) | serial;
      if (entries_.find(handle) != entries_.end()) continue;
      entries_.emplace(handle, std::move(value));
      return handle;
    }
  }
  // The entry of handle, or null. The pointer stays valid until the entry is removed.
  T* Find(uint32_t handle) {
    if ((handle >> 24) != tag_) return nullptr;
    auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // The same for a handle as callers hold it: a value wider than 32 bits was never
  // handed out, whatever its low bits say.
  T* Find(const void* handle) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    return v > 0xFFFFFFFFu ? nullptr : Find(static_cast<uint32_t>(v));
  }
  bool Remove(const void* handle, T* out = nullptr) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    return v <= 0xFFFFFFFFu && Remove(static_cast<uint32_t>(v), out);
  }
  bool Remove(uint32_t handle, T* out = nullptr) {
    auto it = entries_.find(handle);
    if ((handle >> 24) != tag_ || it == entries_.end()) return false;
    if (out) *out = std::move(it->second);
    entries_.erase(it);
    return true;
  }
  void Clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }
  template <class F>
  void ForEach(F&& f) {
    for (auto& [handle, value] : entries_) f(handle, value);
  }

 private:
  static constexpr uint32_t kSerialMask = 0x00FFFFFF;
  HandleTag tag_;
  uint32_t next_ = 1;
  std::unordered_map<uint32_t, T> entries_;
};

}  // namespace kelv::core
