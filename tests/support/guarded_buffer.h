// A buffer handed to the code under test with runs of guard bytes (0xBD) before and after
// it, so that a write outside the buffer shows: GuardsIntact() names the first guard byte
// that changed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kelv::test {

inline constexpr uint8_t kGuardByte = 0xBD;

// Success while every one of the lead bytes before and the trail bytes after the payload
// bytes of storage still holds kGuardByte.
testing::AssertionResult CheckGuardBytes(const void* storage, size_t leadBytes, size_t payloadBytes,
                                         size_t trailBytes);

// count elements between lead and trail guard elements. Every byte, the elements' own
// included, starts as kGuardByte unless values are given.
template <class T>
class GuardedBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "guards are compared byte by byte");

 public:
  GuardedBuffer(size_t count, size_t lead, size_t trail)
      : storage_(lead + count + trail), lead_(lead), count_(count) {
    std::memset(static_cast<void*>(storage_.data()), kGuardByte, storage_.size() * sizeof(T));
  }
  GuardedBuffer(const std::vector<T>& values, size_t lead, size_t trail)
      : GuardedBuffer(values.size(), lead, trail) {
    std::copy(values.begin(), values.end(), data());
  }

  T* data() { return storage_.data() + lead_; }
  const T* data() const { return storage_.data() + lead_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  size_t size() const { return count_; }
  T* begin() { return data(); }
  T* end() { return data() + count_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count_; }

  // The count elements, without the guards.
  std::vector<T> Contents() const { return std::vector<T>(begin(), end()); }

  testing::AssertionResult GuardsIntact() const {
    return CheckGuardBytes(storage_.data(), lead_ * sizeof(T), count_ * sizeof(T),
                           (storage_.size() - lead_ - count_) * sizeof(T));
  }

 private:
  std::vector<T> storage_;
  size_t lead_;
  size_t count_;
};

}  // namespace kelv::test
