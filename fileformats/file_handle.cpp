// Owned file handles of the file filters.
#include "fileformats/file_handle.h"

#include "win32/crt.h"
#ifdef KELV_FAULT_INJECTION
#include "win32/kelv_fault.h"
#endif

namespace kelv {

bool FileHandle::ReadExact(void* data, uint32_t size) const {
  if (size == 0) return true;
  DWORD read = 0;
  return ReadFile(handle_, data, size, &read, nullptr) && read == size;
}

bool FileHandle::WriteExact(const void* data, uint32_t size) const {
  if (size == 0) return true;
  DWORD written = 0;
  return WriteFile(handle_, data, size, &written, nullptr) && written == size;
}

bool FileHandle::SeekTo(uint64_t offset) const {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

int64_t FileHandle::Position() const {
  LONG high = 0;
  DWORD low = SetFilePointer(handle_, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != 0) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

int64_t FileHandle::Size() const {
  DWORD high = 0;
  DWORD low = GetFileSize(handle_, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
}

bool StdioFile::Open(const char* ansiPath, const char* mode) {
  Close();
#ifdef KELV_FAULT_INJECTION
  // Test builds: opening counts as one of the platform's file calls.
  if (KelvFaultNext(KELV_FAULT_FILE)) return false;
#endif
  // The C library takes the system's own (UTF-8) names; the ANSI path goes through the
  // same code-page conversion as every "A" file function.
  WCHAR wide[kMaxAnsiPath];
  size_t length = crt::mbstowcs(wide, ansiPath, kMaxAnsiPath);
  if (length >= kMaxAnsiPath) return false;
  char native[kMaxAnsiPath * 3 + 1];
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, native, sizeof(native), nullptr, nullptr);
  if (bytes <= 0) return false;
  file_ = std::fopen(native, mode);
  return file_ != nullptr;
}

}  // namespace kelv
