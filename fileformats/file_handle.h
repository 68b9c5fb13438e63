// Owned file handles of the file filters: a kernel file handle and a C library stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "win32/kernel.h"

namespace kelv {

// The largest path buffer of any filter (the native document filters take 520 bytes,
// the others 260).
constexpr size_t kMaxAnsiPath = 520;

// A kernel file handle, closed when the owner goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  void Reset(HANDLE handle) {
    Close();
    handle_ = handle;
  }
  // Closes the handle; false when none was open or the system refused.
  bool Close() {
    if (!IsOpen()) return false;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != FALSE;
  }

  // Reads exactly size bytes; false on a failed or short read.
  bool ReadExact(void* data, uint32_t size) const;
  // Writes exactly size bytes; false on a failed or short write.
  bool WriteExact(const void* data, uint32_t size) const;
  // Moves the file pointer to an absolute 64-bit offset.
  bool SeekTo(uint64_t offset) const;
  // The current file position, or -1.
  int64_t Position() const;
  // The file's size, or -1.
  int64_t Size() const;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A C library stream, closed when the owner goes.
class StdioFile {
 public:
  StdioFile() = default;
  ~StdioFile() { Close(); }
  StdioFile(const StdioFile&) = delete;
  StdioFile& operator=(const StdioFile&) = delete;

  // Opens a path given in the ANSI code page; false when it cannot be opened.
  bool Open(const char* ansiPath, const char* mode);
  bool IsOpen() const { return file_ != nullptr; }
  FILE* get() const { return file_; }
  // Closes the stream; false when none was open or closing failed.
  bool Close() {
    if (!file_) return false;
    FILE* file = file_;
    file_ = nullptr;
    return std::fclose(file) == 0;
  }

 private:
  FILE* file_ = nullptr;
};

}  // namespace kelv
