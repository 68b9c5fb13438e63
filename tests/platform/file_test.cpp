// Files: creation dispositions, sharing between handles, I/O, stale handles, ANSI paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>

#include "test_support.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

using kelv::test::Exists;
using kelv::test::SizeOf;
using kelv::test::TempDir;

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the caller opens it. Using the standard library means no platform handle takes part in the
// sharing checks.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Shortens CreateFileA to the four arguments these tests vary. The caller closes the handle.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// One row of the disposition table: the state of the file beforehand, and the outcome expected of
// the call.
struct DispositionCase {
  DWORD disposition;
  bool exists;
  bool succeeds;
  // Checked after success as well, because some dispositions succeed and still report that the
  // file existed.
  DWORD lastError;
  off_t sizeAfter;  // -1: no file
};

class Disposition : public ::testing::TestWithParam<DispositionCase> {};

TEST_P(Disposition, CreatesOpensOrTruncates) {
  const DispositionCase& c = GetParam();
  TempDir dir;
  std::string path = dir.file("file.bin");
  if (c.exists) WriteText(path, "12345");
  // A value no row expects, so a successful call has to set the error code itself, to
  // ERROR_SUCCESS where nothing was there to report.
  SetLastError(0xBDBD);
  HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
  EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.succeeds);
  // Read before CloseHandle, which could change the error code.
  EXPECT_EQ(GetLastError(), c.lastError);
  if (h != INVALID_HANDLE_VALUE) {
    // Handle values must fit in 32 bits even when pointers are wider.
    EXPECT_LE(reinterpret_cast<uintptr_t>(h), 0xFFFFFFFFu);
    EXPECT_TRUE(CloseHandle(h));
  }
  // The file starts with five bytes, so 5 means it was left alone, 0 that it was created or
  // emptied, and -1 that it does not exist.
  EXPECT_EQ(SizeOf(path), c.sizeAfter);
}

// CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file with ERROR_ALREADY_EXISTS. Only
// the size tells them apart: 0 for the first and 5 for the second.
INSTANTIATE_TEST_SUITE_P(
    Table, Disposition,
    ::testing::Values(DispositionCase{CREATE_NEW, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
                      DispositionCase{CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
                      DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
                      DispositionCase{OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},
                      DispositionCase{OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
                      DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
                      DispositionCase{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
                      DispositionCase{TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0}));

TEST(File, BadArgumentsAndMissingFolders) {
  TempDir dir;
  // The dispositions 0 and 6 lie just outside the valid range of 1 to 5. TRUNCATE_EXISTING needs
  // write access, and since the file f does not exist, its row also shows that arguments are
  // checked before the file is looked up. A folder cannot be opened as a file, and an empty path
  // counts as a path that was not found.
  struct {
    std::string path;
    DWORD access;
    DWORD disposition;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {dir.file("no/such/file"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {dir.file("no/such/file"), GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {dir.file("f"), GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
      {dir.file("f"), GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
      {dir.file("f"), GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {dir.file("f"), GENERIC_READ, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, ERROR_INVALID_PARAMETER},
      {dir.path(), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.path.c_str(), c.access, 0, nullptr, c.disposition, c.flags, nullptr),
              INVALID_HANDLE_VALUE)
        << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The flags the filters pass are accepted.
  HANDLE h = CreateFileA(dir.file("flags").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  h = CreateFileA(dir.file("flags").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_RANDOM_ACCESS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

// Access and share mode of two handles to one file, and whether the second may be opened while the
// first is held.
struct SharingCase {
  DWORD firstAccess, firstShare;
  DWORD secondAccess, secondShare;
  bool allowed;
};

class Sharing : public ::testing::TestWithParam<SharingCase> {};

TEST_P(Sharing, SecondHandleFollowsBothShareModes) {
  const SharingCase& c = GetParam();
  TempDir dir;
  std::string path = dir.file("shared.bin");
  WriteText(path, "data");
  HANDLE first = Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  SetLastError(0);
  HANDLE second = Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
  // A refused open must report a sharing violation and not some other error. An allowed one is
  // closed at once, so that only the first handle is left below.
  EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed);
  if (second != INVALID_HANDLE_VALUE) {
    CloseHandle(second);
  } else {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  CloseHandle(first);
  // Closing the first handle lifts its restriction.
  second = Open(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
}

// Short names keep each row of the table on one line: first access, first share mode, second
// access, second share mode.
constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE,
                SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The check runs both ways: each handle's access must be permitted by the other's share mode. In
// {R, SR, W, SRW} the first handle does not allow writers, so the second is refused. In {W, SRW,
// R, SR} the first allows everything, but the second does not tolerate the writer already there. A
// handle with access 0 conflicts with nobody, even when the other shares nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Sharing,
    ::testing::Values(SharingCase{R, SR, R, SR, true}, SharingCase{R, 0, R, SR, false},
                      SharingCase{R, SR, W, SRW, false}, SharingCase{R, SRW, W, SRW, true},
                      SharingCase{W, SRW, R, SR, false}, SharingCase{W, SR, R, SRW, true},
                      SharingCase{RW, SRW, RW, SRW, true}, SharingCase{RW, SR, R, SRW, true},
                      SharingCase{RW, SR, W, SRW, false}, SharingCase{0, 0, RW, 0, true},
                      SharingCase{RW, 0, 0, 0, true}));

TEST(File, SharingViolationLeavesTheFileAlone) {
  TempDir dir;
  std::string path = dir.file("keep.bin");
  WriteText(path, "contents");
  HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS would empty the file, so the sharing check has to come before truncation. The
  // size of 8 below is the untouched text.
  EXPECT_EQ(Open(path, GENERIC_WRITE, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(SizeOf(path), 8);
  SetLastError(0);
  // Deletion obeys share modes too: the reader did not grant FILE_SHARE_DELETE.
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_TRUE(Exists(path));
  CloseHandle(reader);
  HANDLE sharesDelete =
      Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(sharesDelete, INVALID_HANDLE_VALUE);
  // With delete sharing granted, the name disappears at once although a handle is still open.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_FALSE(Exists(path));
  // The open handle still reads the deleted file.
  char buffer[16] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(sharesDelete, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "contents");
  CloseHandle(sharesDelete);
  SetLastError(0);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Folders are refused with a different error from a name that does not exist.
  EXPECT_FALSE(DeleteFileA(dir.path().c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(File, ReadWriteSeekAndSize) {
  TempDir dir;
  std::string path = dir.file("io.bin");
  HANDLE h = Open(path, RW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The odd start value shows that the call stores the count itself.
  DWORD written = 0xBD;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &written, nullptr));
  EXPECT_EQ(written, 10u);
  DWORD high = 0xBD;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);
  // The pointer moves to 2, then by 3 to 5, then to one before the end at 9, and back by 4 to 5.
  // The read below starts there.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 5u);
  char buffer[16];
  std::memset(buffer, 0x7F, sizeof buffer);
  DWORD read = 0xBD;
  ASSERT_TRUE(ReadFile(h, buffer, 16, &read, nullptr));
  // Sixteen bytes are requested but only five remain. That is a success with a short count, and
  // the rest of the buffer stays as it was.
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(std::string(buffer, 5), "56789");
  EXPECT_EQ(buffer[5], '\x7F');
  // At the end: success with nothing read.
  read = 0xBD;
  EXPECT_TRUE(ReadFile(h, buffer, 16, &read, nullptr));
  EXPECT_EQ(read, 0u);
  // Before the start: refused, pointer unchanged.
  SetLastError(0);
  // Ten bytes minus 11 would be position -1.
  EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // Moving by zero from the current position is how the pointer is queried.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  // The value 7 is none of the three starting points.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  // Cut at the pointer.
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  EXPECT_TRUE(FlushFileBuffers(h));
  // Past 4 GiB with the high part (a sparse file, so nothing is written).
  LONG moveHigh = 1;
  EXPECT_EQ(SetFilePointer(h, 16, &moveHigh, FILE_BEGIN), 16u);
  EXPECT_EQ(moveHigh, 1);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, &high), 16u);
  EXPECT_EQ(high, 1u);
  SetLastError(0);
  // Without a high part the result would not fit in 32 bits, so the move must fail instead of
  // returning a truncated position.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(CloseHandle(h));
}

TEST(File, AccessIsChecked) {
  TempDir dir;
  std::string path = dir.file("access.bin");
  WriteText(path, "abc");
  // Both handles share reading and writing, so they can be open together and each failure below
  // comes from the access check.
  HANDLE reader = Open(path, GENERIC_READ, SRW, OPEN_EXISTING);
  HANDLE writer = Open(path, GENERIC_WRITE, SRW, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char buffer[4];
  DWORD n = 0xBD;
  SetLastError(0);
  EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The count is cleared on failure, so a caller cannot mistake an old value for bytes written.
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(reader));
  EXPECT_FALSE(ReadFile(writer, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  OVERLAPPED* overlapped = reinterpret_cast<OVERLAPPED*>(buffer);
  // This handle may read, so the refusal is due to the non-null OVERLAPPED argument alone.
  EXPECT_FALSE(ReadFile(reader, buffer, 1, &n, overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST(File, StaleAndForeignHandlesAreRefused) {
  TempDir dir;
  HANDLE h = Open(dir.file("stale.bin"), RW, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(h));
  // A closed handle, the two usual empty values, numbers that no call here returned, and one too
  // wide for 32 bits. Each must be rejected with an error and not be used as a pointer.
  HANDLE foreign[] = {h,
                      nullptr,
                      INVALID_HANDLE_VALUE,
                      HandleFromULong(0x12345),
                      HandleFromULong(0x80000001u),
                      reinterpret_cast<HANDLE>(uintptr_t{0x7F0000001000})};
  for (HANDLE f : foreign) {
    char buffer[4];
    DWORD n = 0xBD;
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(f));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(f, buffer, 4, &n, nullptr));
    // Zeroed by ReadFile even though the handle was refused.
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(f, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetFilePointer(f, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetFileSize(f, nullptr), INVALID_FILE_SIZE);
    EXPECT_FALSE(SetEndOfFile(f));
    EXPECT_FALSE(FlushFileBuffers(f));
  }
  // A new handle does not reuse the closed one's value.
  HANDLE next = Open(dir.file("stale.bin"), R, 0, OPEN_EXISTING);
  // If the value came back immediately, code still holding the old handle would act on the new
  // file.
  EXPECT_NE(next, h);
  CloseHandle(next);
}

TEST(File, AnsiPathsReachUtf8Names) {
  TempDir dir;
  // A wide path as a host would pass it, through the C runtime's conversion.
  std::u16string wide = kelv::Utf8ToWide(dir.file("caf\xC3\xA9 \xE2\x82\xAC.txt"));
  // The first call only measures. The second passes size() + 1 so that the terminator lands on the
  // zero std::string keeps after its last character.
  std::string ansi(crt::wcstombs(nullptr, wide.c_str(), 0), '\0');
  crt::wcstombs(ansi.data(), wide.c_str(), ansi.size() + 1);
  // The name now holds the single bytes E9 and 80, while the file on disk must carry the UTF-8
  // name that Exists looks for.
  HANDLE h = CreateFileA(ansi.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  WriteFile(h, "x", 1, &n, nullptr);
  CloseHandle(h);
  EXPECT_TRUE(Exists(dir.file("caf\xC3\xA9 \xE2\x82\xAC.txt")));
  EXPECT_EQ(GetFileAttributesA(ansi.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(DeleteFileA(ansi.c_str()));
  EXPECT_FALSE(Exists(dir.file("caf\xC3\xA9 \xE2\x82\xAC.txt")));
}

TEST(File, Attributes) {
  TempDir dir;
  std::string file = dir.file("plain"), locked = dir.file("locked");
  WriteText(file, "x");
  WriteText(locked, "y");
  // Removing every write permission is what makes the file report FILE_ATTRIBUTE_READONLY.
  chmod(locked.c_str(), 0444);
  EXPECT_EQ(GetFileAttributesA(dir.path().c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(locked.c_str()), FILE_ATTRIBUTE_READONLY);
  SetLastError(0);
  // When only the last component is absent the error is file not found. When its parent folder is
  // absent too, as below, it is path not found.
  EXPECT_EQ(GetFileAttributesA(dir.file("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(dir.file("missing/deeper").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
