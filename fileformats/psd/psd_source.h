// Random access to the bytes of a layered picture file, so that the reading code works
// the same over a kernel file handle in the filter and over a stream in a host tool.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv::psd {

class Source {
 public:
  virtual ~Source() = default;
  // The number of bytes the file holds.
  virtual uint64_t Size() const = 0;
  // Reads exactly size bytes at offset; false when any of them is missing.
  virtual bool ReadAt(uint64_t offset, void* data, size_t size) = 0;
};

// A file held in memory (tests and fuzzing).
class MemorySource final : public Source {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool ReadAt(uint64_t offset, void* data, size_t size) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace kelv::psd
