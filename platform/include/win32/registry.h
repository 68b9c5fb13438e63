// The registry: keys and typed values under three roots, kept in one SQLite database
// shared by every process of the user.
//
// Where it lives: the path in the environment variable KELVANE_REGISTRY at first use,
// else $XDG_CONFIG_HOME/kelvane/registry.db, else ~/.config/kelvane/registry.db (the
// folder is created). ":memory:" gives a private registry that ends with the process.
//
// Semantics, as on the original system: key and value names are case-insensitive (ASCII
// letters fold) and keep the case they were created with; a null or "" value name is the
// key's default value; a value keeps exactly the bytes given (a REG_SZ written with its
// terminator has it stored); a handle whose key was deleted gives ERROR_KEY_DELETED.
// Enumeration order: subkeys by name (ASCII letters compared as capitals), values in the
// order they were first created; the index one past the last gives ERROR_NO_MORE_ITEMS.
// Handles carry the rights they were opened with (KEY_QUERY_VALUE to read values,
// KEY_SET_VALUE to write or delete them, KEY_CREATE_SUB_KEY to create subkeys,
// KEY_ENUMERATE_SUB_KEYS to enumerate them); a missing right gives ERROR_ACCESS_DENIED.
// Names are code page 1252 text. Every function returns a Win32 error code; a registry
// that cannot be opened gives ERROR_CANTOPEN (KelvRegistryLastError says why), a failed
// database operation ERROR_REGISTRY_IO_FAILED.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
#else  // the platform's declarations

#include "win32/kernel.h"
#include "win32/types.h"

#define HKEY_CLASSES_ROOT (HandleFromULong<HKEY>(0x80000000u))
#define HKEY_CURRENT_USER (HandleFromULong<HKEY>(0x80000001u))
#define HKEY_LOCAL_MACHINE (HandleFromULong<HKEY>(0x80000002u))

#define DELETE 0x00010000u
#define READ_CONTROL 0x00020000u
#define SYNCHRONIZE 0x00100000u
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ (READ_CONTROL | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY)
#define KEY_WRITE (READ_CONTROL | KEY_SET_VALUE | KEY_CREATE_SUB_KEY)
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161L
#endif

// Opens subKey of key, creating it and any missing keys on the way. disposition (may be
// null) gets REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Null or "" opens key again.
extern "C" WINBASEAPI LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                                           DWORD options, REGSAM access,
                                           const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                           LPDWORD disposition);
// Opens an existing key; ERROR_FILE_NOT_FOUND when any part of the path is missing.
extern "C" WINBASEAPI LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                         PHKEY result);
extern "C" WINBASEAPI LONG RegCloseKey(HKEY key);
// Every write is committed when it returns; flushing checkpoints the database.
extern "C" WINBASEAPI LONG RegFlushKey(HKEY key);
// Deletes subKey of key ("" deletes key itself) with its values. ERROR_ACCESS_DENIED
// while it has subkeys, and for the roots.
extern "C" WINBASEAPI LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
extern "C" WINBASEAPI LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                          const BYTE* data, DWORD size);
// With data null, reports type and size. A buffer smaller than the value gives
// ERROR_MORE_DATA and the needed size, and leaves the buffer alone.
extern "C" WINBASEAPI LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved,
                                            LPDWORD type, LPBYTE data, LPDWORD size);
extern "C" WINBASEAPI LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// The subkey at index. *nameLength: capacity in characters on entry (terminator
// included), length without the terminator on return. ERROR_MORE_DATA when too small.
extern "C" WINBASEAPI LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                         LPDWORD reserved, LPSTR keyClass, LPDWORD classLength,
                                         PFILETIME lastWriteTime);
// The value at index, with name as for RegEnumKeyExA and data as for RegQueryValueExA.
extern "C" WINBASEAPI LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                                         LPDWORD reserved, LPDWORD type, LPBYTE data,
                                         LPDWORD dataSize);
// Counts and the longest subkey name, value name (characters, no terminator) and value
// data (bytes). Keys have no class and no security descriptor here: those report 0.
extern "C" WINBASEAPI LONG RegQueryInfoKeyA(
    HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
    LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
    LPDWORD maxValueLength, LPDWORD securityDescriptorLength, PFILETIME lastWriteTime);

// Switches the process to the registry at location (a file path or ":memory:"; null
// means the default location described above). Open key handles become invalid.
// Returns ERROR_SUCCESS or ERROR_CANTOPEN.
extern "C" WINBASEAPI LONG KelvRegistryOpen(const char* location);
// Why the registry could not be opened or the last database operation failed, as one
// line of text naming the location; "" once it is open again.
extern "C" WINBASEAPI const char* KelvRegistryLastError();
// The location in use (or the one that would be used at first use).
extern "C" WINBASEAPI const char* KelvRegistryLocation();

// Batches: the calls of this process between KelvRegistryBeginBatch and
// KelvRegistryEndBatch form one unit. Batches do not nest.
//   KELV_BATCH_WRITE  one transaction: other processes see every write of the batch or
//                     none, whatever ends this one. Each write inside still succeeds or
//                     fails whole; after a failed write (a full disk, a read-only file)
//                     every later write fails too, and the end reports the first failure.
//   KELV_BATCH_READ   one snapshot: reads see the registry as it was when the batch began.
//   KELV_BATCH_PROBE  a read snapshot in which writes are compared with what is stored,
//                     not made: each that would change something counts, and succeeds.
#define KELV_BATCH_WRITE 1u
#define KELV_BATCH_READ 2u
#define KELV_BATCH_PROBE 3u
// Waits up to the busy timeout for other writers when kind is KELV_BATCH_WRITE.
// ERROR_BUSY while a batch is under way.
extern "C" WINBASEAPI LONG KelvRegistryBeginBatch(DWORD kind);
// Ends the batch: a write batch commits when commit is TRUE and no write in it failed,
// and rolls back otherwise. changes (may be null) gets the number of writes of a probe
// batch that would change the registry. Returns ERROR_SUCCESS, or
// ERROR_REGISTRY_IO_FAILED when a write or the commit failed (KelvRegistryLastError
// gives the system's reason).
extern "C" WINBASEAPI LONG KelvRegistryEndBatch(BOOL commit, LPDWORD changes);

// Stamps: short named texts kept beside the keys and values and never seen through the
// Reg functions. Any change to a key or value (a key made or deleted, a value made,
// deleted or given other data or another type), by any process, removes every stamp, so
// a stamp that is found says that nothing has changed since it was written. Written in a
// write batch, a stamp is kept or lost with the batch; in a probe batch, one that would
// change counts as a change and is not written; in a read batch it fails.
// ERROR_INVALID_PARAMETER for a null name or text.
extern "C" WINBASEAPI LONG KelvRegistrySetStamp(LPCSTR name, LPCSTR text);
// The stamp's text with its terminator, with size as for RegQueryValueExA (bytes,
// ERROR_MORE_DATA and the needed size when the buffer is too small);
// ERROR_FILE_NOT_FOUND when there is none.
extern "C" WINBASEAPI LONG KelvRegistryGetStamp(LPCSTR name, LPSTR text, LPDWORD size);

#endif  // _WIN32
