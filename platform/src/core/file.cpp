// Files: CreateFileA and the handle-based file functions over POSIX descriptors, with
// the creation dispositions and the sharing rules of the original system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "codepage.h"
#include "handle_table.h"
#include "win32/kelv_fault.h"
#include "win32/kernel.h"

namespace {

// In fault-injection builds the Nth file call fails with error, before it does anything.
bool Injected(DWORD error) {
#ifdef KELV_FAULT_INJECTION
  // The file functions that use this ask before they check their arguments, so a call with a bad
  // handle still uses up a number. CloseHandle, DeleteFileA and GetFileAttributesA do not ask and
  // are not counted.
  if (KelvFaultNext(KELV_FAULT_FILE)) {
    SetLastError(error);
    return true;
  }
#else
  (void)error;
#endif
  return false;
}

using kelv::core::HandleTable;

// One open file. Shared by the table and any call in progress, so that a CloseHandle
// racing a ReadFile does not pull the descriptor away under it.
struct FileObject {
  int fd = -1;
  bool read = false;
  bool write = false;
  DWORD share = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  // Closing here covers the early returns of CreateFileA as well as the last release after
  // CloseHandle.
  ~FileObject() {
    if (fd >= 0) close(fd);
  }
};
using FilePtr = std::shared_ptr<FileObject>;

// The mutex guards the table, not the reads and writes, which run on a FilePtr taken by Lookup.
// CreateFileA and DeleteFileA also hold it across their sharing checks, so that check and action
// are one step.
struct FileState {
  std::mutex mutex;
  HandleTable<FilePtr> table{kelv::core::kFileTag};
};

FileState& State() {
  // Not freed at exit, so file calls made from static destructors still find a live table and
  // mutex.
  static FileState& s = *new FileState;
  return s;
}

// One matching bit is enough to grant the right. GENERIC_ALL stands in both masks and so gives
// reading and writing.
constexpr DWORD kReadRights = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
constexpr DWORD kWriteRights = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
constexpr DWORD kDeleteOnClose = 0x04000000u;

// Lets the BOOL functions set the error and return FALSE in one statement.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// ENOENT means a missing file, unless the folder it should be in is missing too.
DWORD MissingError(const std::string& path) {
  size_t slash = path.rfind('/');
  // Without a slash the folder is the current one, and with the slash at position 0 it is the
  // root, so there is no folder to test. For a/b/c.txt the folder tested below is a/b.
  if (slash == std::string::npos || slash == 0) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  std::string folder = path.substr(0, slash);
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                               : ERROR_PATH_NOT_FOUND;
}

// path matters only for ENOENT, where it separates a missing file from a missing folder. ioError
// is the answer for codes not listed, so EIO becomes ERROR_READ_FAULT in ReadFile but
// ERROR_WRITE_FAULT in WriteFile.
DWORD ErrnoToWin32(int error, const std::string& path = {}, DWORD ioError = ERROR_GEN_FAILURE) {
  switch (error) {
    case ENOENT:
      return path.empty() ? ERROR_FILE_NOT_FOUND : MissingError(path);
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ioError;
  }
}

// Whether a handle with (read, write, share) may be opened beside an open one. Handles
// without data access neither restrict nor are restricted, as on the original system.
bool Compatible(const FileObject& open, bool read, bool write, DWORD share) {
  if (!open.read && !open.write) return true;
  if (!read && !write) return true;
  // Sharing must agree in both directions. First the open handle must allow what the new one
  // wants: a reader opened with FILE_SHARE_READ alone refuses a new writer, whatever the writer
  // shares.
  if (read && !(open.share & FILE_SHARE_READ)) return false;
  if (write && !(open.share & FILE_SHARE_WRITE)) return false;
  // Then the new handle must tolerate what is already open: a new reader sharing only
  // FILE_SHARE_READ is refused beside an open writer.
  if (open.read && !(share & FILE_SHARE_READ)) return false;
  if (open.write && !(share & FILE_SHARE_WRITE)) return false;
  return true;
}

FilePtr Lookup(HANDLE file) {
  FileState& s = State();
  std::lock_guard lock(s.mutex);
  FilePtr* p = s.table.Find(file);
  // The shared pointer is copied while the lock is held, so the descriptor stays open for the
  // caller even if the entry is removed right afterwards.
  return p ? *p : nullptr;
}

// Opens path with flags, creating it when create is set and it is missing. created
// tells whether this call made the file.
int OpenOrCreate(const std::string& path, int flags, bool create, bool exclusive, bool* created) {
  *created = false;
  if (exclusive) {
    // O_EXCL makes the system refuse an existing file, so success proves that this call made it.
    // The umask still reduces the 0666 mode.
    int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    *created = fd >= 0;
    return fd;
  }
  // Opening and creating are separate steps so that created is exact. If the file appears between
  // them, the creation fails with EEXIST and the next round opens it. A dangling symbolic link
  // gives ENOENT and then EEXIST every time, so the rounds are limited; errno is then still EEXIST
  // for the caller.
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || !create) return fd;
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *created = true;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

extern "C" WINBASEAPI HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                         DWORD flagsAndAttributes, HANDLE templateFile) {
  if (Injected(ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
  bool read = (access & kReadRights) != 0;
  bool write = (access & kWriteRights) != 0;
  // The range test relies on the dispositions being consecutive numbers. Overlapped handles are
  // refused because reads and writes here finish before they return, and TRUNCATE_EXISTING needs a
  // write right.
  if (!fileName || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING ||
      (flagsAndAttributes & (FILE_FLAG_OVERLAPPED | kDeleteOnClose)) ||
      (disposition == TRUNCATE_EXISTING && !write)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = kelv::core::Cp1252ToUtf8(fileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A request with no data rights still opens O_RDONLY, as POSIX needs some mode, but object->read
  // stays false and ReadFile refuses it. O_CLOEXEC keeps the descriptor out of programs started
  // with exec.
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  bool create =
      disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  bool created = false;
  int fd = OpenOrCreate(path, flags, create, disposition == CREATE_NEW, &created);
  if (fd < 0) {
    SetLastError(ErrnoToWin32(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  // From here the object owns fd, so each failing return below closes it.
  auto object = std::make_shared<FileObject>();
  object->fd = fd;
  object->read = read;
  object->write = write;
  object->share = shareMode;
  struct stat st;
  // POSIX lets a folder be opened for reading, so it is turned away here. Opening one for writing
  // already fails with EISDIR, which maps to the same error.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Device and inode identify the file itself, so two names for it, such as hard links, meet the
  // same sharing rules.
  object->dev = st.st_dev;
  object->ino = st.st_ino;

  FileState& s = State();
  // Held until the handle is in the table. If it were released after the check, two conflicting
  // opens could both pass before either was visible to the other.
  std::lock_guard lock(s.mutex);
  bool conflict = false;
  s.table.ForEach([&](uint32_t, FilePtr& open) {
    if (open->dev == object->dev && open->ino == object->ino &&
        !Compatible(*open, read, write, shareMode)) {
      conflict = true;
    }
  });
  if (conflict) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = !created;
  // Emptying waits until the sharing check has passed, so a refused open leaves the contents
  // alone. This is also why O_TRUNC is not among the open flags.
  if ((disposition == CREATE_ALWAYS && existed) || disposition == TRUNCATE_EXISTING) {
    // ftruncate needs a writable descriptor. CREATE_ALWAYS may come with read access only, and
    // then the file is emptied by its path.
    int rc = write ? ftruncate(fd, 0) : truncate(path.c_str(), 0);
    if (rc != 0) {
      SetLastError(ErrnoToWin32(errno, path));
      return INVALID_HANDLE_VALUE;
    }
  }
  if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  } else if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) {
    posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  }
  uint32_t handle = s.table.Add(object);
  if (!handle) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // The call succeeds either way; the last error is how a caller learns that CREATE_ALWAYS or
  // OPEN_ALWAYS met an existing file.
  bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return HandleFromULong(handle);
}

extern "C" WINBASEAPI BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                                    LPOVERLAPPED overlapped) {
  // Cleared before anything can fail, so a refused call reports 0 bytes rather than an old value.
  if (read) *read = 0;
  if (Injected(ERROR_READ_FAULT)) return FALSE;
  if (overlapped || (!buffer && toRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
  FilePtr f = Lookup(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->read) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  auto* out = static_cast<char*>(buffer);
  // A single read may return less than asked, so it repeats until the request is filled or the
  // file ends. A request for 0 bytes skips the loop but has still had its handle checked.
  while (done < toRead) {
    ssize_t n = ::read(f->fd, out + done, toRead - done);
    if (n < 0) {
      // A signal interrupted the call before any data moved, so the same piece is tried again.
      if (errno == EINTR) continue;
      // Bytes from earlier rounds are in the buffer and the file position has passed them, so they
      // are reported even though the call fails.
      if (read) *read = done;
      return Fail(ErrnoToWin32(errno, {}, ERROR_READ_FAULT));
    }
    // End of file is not an error: asking for 100 bytes with 30 left returns TRUE with a count of
    // 30, and the next call returns TRUE with 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

extern "C" WINBASEAPI BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                                     LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (Injected(ERROR_WRITE_FAULT)) return FALSE;
  if (overlapped || (!buffer && toWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
  FilePtr f = Lookup(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->write) return Fail(ERROR_ACCESS_DENIED);
  DWORD done = 0;
  auto* in = static_cast<const char*>(buffer);
  // A write can also be cut short, so the rest is sent from in + done. On failure the count tells
  // how much had already been written.
  while (done < toWrite) {
    ssize_t n = ::write(f->fd, in + done, toWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      return Fail(ErrnoToWin32(errno, {}, ERROR_WRITE_FAULT));
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

extern "C" WINBASEAPI DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh,
                                           DWORD method) {
  if (Injected(ERROR_READ_FAULT)) return INVALID_SET_FILE_POINTER;
  FilePtr f = Lookup(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With distanceHigh the two halves form one signed 64-bit distance: high -1 and low -10 give
  // -10. The low half must go through uint32_t, or its sign bits would overwrite the high half.
  // Without distanceHigh the 32-bit distance is sign-extended.
  int64_t move = distanceHigh
                     ? static_cast<int64_t>(
                           (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                           static_cast<uint32_t>(distance))
                     : static_cast<int64_t>(distance);
  int64_t base;
  if (method == FILE_BEGIN) {
    base = 0;
  } else if (method == FILE_CURRENT) {
    base = lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    // The size comes from fstat rather than a seek to the end, so a move rejected below leaves the
    // file position as it was.
    base = fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_SET_FILE_POINTER;
  }
  // Adding in unsigned arithmetic avoids overflow; a wrapped result is negative.
  int64_t target = static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(move));
  // From base 100 a move of -101 gives -1 and is refused; a move of -100 gives 0 and is allowed.
  if (target < 0 || (move < 0 && target > base)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without distanceHigh the caller sees only 32 bits. The limit stops one short of 0xFFFFFFFF
  // because that value is INVALID_SET_FILE_POINTER.
  if (!distanceHigh && target > 0xFFFFFFFELL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(f->fd, target, SEEK_SET) < 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
  // With distanceHigh the low half may happen to equal INVALID_SET_FILE_POINTER, so the cleared
  // error is what marks success.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(target);
}

extern "C" WINBASEAPI DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  if (Injected(ERROR_READ_FAULT)) return INVALID_FILE_SIZE;
  FilePtr f = Lookup(file);
  struct stat st;
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // A file of 5368709120 bytes gives high 1 and low 1073741824. As a low half can equal
  // INVALID_FILE_SIZE, the last error is cleared to mark success.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

extern "C" WINBASEAPI BOOL SetEndOfFile(HANDLE file) {
  if (Injected(ERROR_WRITE_FAULT)) return FALSE;
  FilePtr f = Lookup(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->write) return Fail(ERROR_ACCESS_DENIED);
  off_t position = lseek(f->fd, 0, SEEK_CUR);
  // The current position becomes the size, so SetFilePointer comes first. A position beyond the
  // end makes the file longer, filled with zeros.
  if (position < 0 || ftruncate(f->fd, position) != 0) return Fail(ErrnoToWin32(errno));
  return TRUE;
}

extern "C" WINBASEAPI BOOL FlushFileBuffers(HANDLE file) {
  if (Injected(ERROR_WRITE_FAULT)) return FALSE;
  FilePtr f = Lookup(file);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!f->write) return Fail(ERROR_ACCESS_DENIED);
  if (fsync(f->fd) != 0) return Fail(ErrnoToWin32(errno, {}, ERROR_WRITE_FAULT));
  return TRUE;
}

extern "C" WINBASEAPI BOOL CloseHandle(HANDLE object) {
  // Declared before the lock guard because locals are destroyed in reverse order.
  FilePtr closed;  // released after the lock, closing the descriptor if nothing uses it
  FileState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.table.Remove(object, &closed)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

extern "C" WINBASEAPI BOOL DeleteFileA(LPCSTR fileName) {
  if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
  std::string path = kelv::core::Cp1252ToUtf8(fileName);
  struct stat st;
  if (path.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // lstat looks at a symbolic link itself, matching unlink, which removes the link and not its
  // target.
  if (lstat(path.c_str(), &st) != 0) return Fail(ErrnoToWin32(errno, path));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  FileState& s = State();
  std::lock_guard lock(s.mutex);
  bool blocked = false;
  s.table.ForEach([&](uint32_t, FilePtr& open) {
    // Handles opened without data access do not block deletion, in line with Compatible. Where
    // FILE_SHARE_DELETE was given, the open descriptor keeps working after the name is gone.
    if (open->dev == st.st_dev && open->ino == st.st_ino && (open->read || open->write) &&
        !(open->share & FILE_SHARE_DELETE)) {
      blocked = true;
    }
  });
  if (blocked) return Fail(ERROR_SHARING_VIOLATION);
  // Still under the lock, so CreateFileA cannot add a handle between the check and the removal.
  if (unlink(path.c_str()) != 0) return Fail(ErrnoToWin32(errno, path));
  return TRUE;
}

extern "C" WINBASEAPI DWORD GetFileAttributesA(LPCSTR fileName) {
  if (!fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string path = kelv::core::Cp1252ToUtf8(fileName);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) {
    SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno, path));
    return INVALID_FILE_ATTRIBUTES;
  }
  // Tested first, so a folder without write permission is still reported as a folder.
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Read-only is the owner's missing write permission (not access(), which root passes).
  return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}
