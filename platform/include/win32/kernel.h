// Kernel services: modules (LoadLibraryA and friends), interlocked operations, critical
// sections, time, and files with Windows creation and sharing semantics.
//
// Every "A" function takes its paths in the ANSI code page, 1252, and converts them to
// UTF-8 before calling the operating system; GetModuleFileNameA hands paths back in 1252.
// A path with characters outside code page 1252 therefore cannot be named through these
// functions, exactly as with the ANSI functions of the original system.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// An exported function of unknown type. void (*)() rather than the original's
// INT_PTR (*)() so that casting it to the real type draws no cast-function-type warning.
using FARPROC = void (*)();

// Error codes used here beyond those of types.h.
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_DISK_FULL
#define ERROR_DISK_FULL 112L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

// ---- modules ------------------------------------------------------------------------

// Loads a shared object (dlopen RTLD_NOW | RTLD_LOCAL), counted per file: the same file
// gives the same handle, whatever name led to it, and KelvRegisterModule hands a module
// the same handle for itself. Null + ERROR_MOD_NOT_FOUND (missing file) or
// ERROR_BAD_EXE_FORMAT (not loadable; KelvLastLoadError says why).
extern "C" WINBASEAPI HMODULE LoadLibraryA(LPCSTR fileName);
// Drops one LoadLibraryA reference; the last one unloads the file (dlclose).
extern "C" WINBASEAPI BOOL FreeLibrary(HMODULE module);
extern "C" WINBASEAPI FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// nullptr gives the program itself. Otherwise a path, or a bare file name matched
// against the file names of the loaded modules. Adds no reference.
extern "C" WINBASEAPI HMODULE GetModuleHandleA(LPCSTR moduleName);
// The module's full path (the program's for nullptr). A buffer that is too small gets
// size - 1 characters and the terminator, the result is size and the last error
// ERROR_INSUFFICIENT_BUFFER. 0 + ERROR_MOD_NOT_FOUND for an unknown handle.
extern "C" WINBASEAPI DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The dynamic loader's message for the last failed LoadLibraryA of this thread ("" if none).
extern "C" WINBASEAPI const char* KelvLastLoadError();

// ---- interlocked operations (sequentially consistent) --------------------------------

// Increment and Decrement return the new value; Exchange, CompareExchange and
// ExchangeAdd return the value that was there before.
extern "C" WINBASEAPI LONG InterlockedIncrement(volatile LONG* target);
extern "C" WINBASEAPI LONG InterlockedDecrement(volatile LONG* target);
extern "C" WINBASEAPI LONG InterlockedExchange(volatile LONG* target, LONG value);
extern "C" WINBASEAPI LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange,
                                                      LONG comparand);
extern "C" WINBASEAPI LONG InterlockedExchangeAdd(volatile LONG* target, LONG value);
extern "C" WINBASEAPI PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value);
extern "C" WINBASEAPI PVOID InterlockedCompareExchangePointer(PVOID volatile* target,
                                                              PVOID exchange, PVOID comparand);

// ---- critical sections ---------------------------------------------------------------

// A recursive lock held inside the caller's storage; the layout is private.
struct CRITICAL_SECTION {
  alignas(8) BYTE Opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

extern "C" WINBASEAPI void InitializeCriticalSection(LPCRITICAL_SECTION section);
extern "C" WINBASEAPI BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section,
                                                                 DWORD spinCount);
extern "C" WINBASEAPI void EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the lock was taken (or is already held by this thread).
extern "C" WINBASEAPI BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
extern "C" WINBASEAPI void LeaveCriticalSection(LPCRITICAL_SECTION section);
extern "C" WINBASEAPI void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- time and identity ---------------------------------------------------------------

extern "C" WINBASEAPI void Sleep(DWORD milliseconds);
// Milliseconds of a monotonic clock; wraps after 49.7 days as the original does.
extern "C" WINBASEAPI DWORD GetTickCount();
extern "C" WINBASEAPI DWORD GetCurrentThreadId();
extern "C" WINBASEAPI DWORD GetCurrentProcessId();

// ---- strings -------------------------------------------------------------------------

// Compares two strings of the ANSI code page (1252) without regard to case: less than,
// equal to or greater than 0. Letters fold as the code page pairs them (A-Z, the
// accented letters, S and Z caron, OE, Y diaeresis); the order is that of the folded
// bytes, not a locale's word sort, so only equality matches the original exactly. A null
// string sorts before any other.
extern "C" WINBASEAPI int lstrcmpiA(LPCSTR first, LPCSTR second);

// ---- files ---------------------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

// Opens or creates a file. Access: GENERIC_READ / GENERIC_WRITE (0 opens for attributes
// only). Sharing is enforced between the handles of this process: a new handle must
// allow the access of every open handle of the file and be allowed by their share modes,
// else ERROR_SHARING_VIOLATION and nothing is created or truncated. CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with the last error ERROR_ALREADY_EXISTS.
// FILE_FLAG_OVERLAPPED is refused (ERROR_INVALID_PARAMETER); other attributes and flags
// are accepted. INVALID_HANDLE_VALUE + last error on failure.
extern "C" WINBASEAPI HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                                         LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                         DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to toRead bytes at the file pointer (fewer only at the end of the file);
// overlapped must be null. TRUE with *read = 0 at the end.
extern "C" WINBASEAPI BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read,
                                    LPOVERLAPPED overlapped);
extern "C" WINBASEAPI BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                                     LPOVERLAPPED overlapped);
// Moves the file pointer; with a null high pointer the distance is a signed 32-bit value.
// Returns the low 32 bits of the new position (the high bits go to *distanceHigh), or
// INVALID_SET_FILE_POINTER with a nonzero last error (ERROR_NEGATIVE_SEEK before 0).
// The last error is 0 after a success.
extern "C" WINBASEAPI DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh,
                                           DWORD method);
extern "C" WINBASEAPI DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
// Cuts or extends the file to the file pointer.
extern "C" WINBASEAPI BOOL SetEndOfFile(HANDLE file);
extern "C" WINBASEAPI BOOL FlushFileBuffers(HANDLE file);
// Closes a file handle. A closed, stale or foreign handle gives FALSE + ERROR_INVALID_HANDLE.
extern "C" WINBASEAPI BOOL CloseHandle(HANDLE object);
// ERROR_SHARING_VIOLATION while a handle of this process that does not share delete is
// open on the file; ERROR_ACCESS_DENIED for a directory.
extern "C" WINBASEAPI BOOL DeleteFileA(LPCSTR fileName);
// FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY (no write permission) or
// FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES + last error when the path is missing.
extern "C" WINBASEAPI DWORD GetFileAttributesA(LPCSTR fileName);

#endif  // _WIN32
