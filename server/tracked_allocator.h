// The module-wide allocator for plug-in buffers: C runtime heap blocks with a running
// count of allocated bytes. A failed allocation returns null.
#pragma once

#include <cstddef>

namespace kelv {

void* TrackedAlloc(size_t bytes);
void* TrackedCalloc(size_t count, size_t size);
void TrackedFree(void* block);
// Bytes currently allocated through the tracked allocator.
size_t TrackedBytes();

// Owns one tracked block; frees it when it goes out of scope.
template <class T>
class TrackedBuffer {
 public:
  explicit TrackedBuffer(size_t count) : data_(static_cast<T*>(TrackedAlloc(count * sizeof(T)))) {}
  ~TrackedBuffer() { TrackedFree(data_); }
  TrackedBuffer(const TrackedBuffer&) = delete;
  TrackedBuffer& operator=(const TrackedBuffer&) = delete;
  T* get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  T& operator[](size_t i) const { return data_[i]; }

 private:
  T* data_;
};

}  // namespace kelv
