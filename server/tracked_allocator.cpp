// Tracked allocator: each block carries its size in a header so the count can be
// lowered on free; the count is updated under a spin lock.
#include "server/tracked_allocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#ifdef KELV_FAULT_INJECTION
#include "win32/kelv_fault.h"
#endif

namespace kelv {
namespace {

constexpr size_t kHeader = 16;  // keeps the payload 16-byte aligned
std::atomic_flag countLock = ATOMIC_FLAG_INIT;
size_t allocatedBytes = 0;

void Adjust(size_t bytes, bool add) {
  while (countLock.test_and_set(std::memory_order_acquire)) {
  }
  allocatedBytes = add ? allocatedBytes + bytes : allocatedBytes - bytes;
  countLock.clear(std::memory_order_release);
}

}  // namespace

void* TrackedAlloc(size_t bytes) {
#ifdef KELV_FAULT_INJECTION
  // Test builds: the allocation the environment names fails.
  if (KelvFaultNext(KELV_FAULT_ALLOC)) return nullptr;
#endif
  if (bytes > SIZE_MAX - kHeader) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(bytes + kHeader));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = bytes;
  Adjust(bytes, true);
  return block + kHeader;
}

void* TrackedCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = TrackedAlloc(count * size);
  if (block) __builtin_memset(block, 0, count * size);
  return block;
}

void TrackedFree(void* payload) {
  if (!payload) return;
  auto* block = static_cast<uint8_t*>(payload) - kHeader;
  Adjust(*reinterpret_cast<size_t*>(block), false);
  std::free(block);
}

size_t TrackedBytes() {
  while (countLock.test_and_set(std::memory_order_acquire)) {
  }
  size_t bytes = allocatedBytes;
  countLock.clear(std::memory_order_release);
  return bytes;
}

}  // namespace kelv
