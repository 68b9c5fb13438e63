// Registration and unregistration of one class-table row.
#include "server/registration.h"

#include <cstdio>
#include <cstring>

#include "server/registry_tree.h"
#include "win32/crt.h"
#include "win32/registry.h"

namespace kelv {
namespace {

// Turns one class row into registry entries and takes them out again. Registration and
// unregistration both build the class key from the CLSID's text form and take the ProgID keys from
// the row, so a row has to be unchanged between the two calls for its entries to be found. Every
// write goes through WriteKey, which opens and closes the key by itself, so the entries are
// written independently and one failed write does not stop those after it.
constexpr const char* kPluginListKey = "SOFTWARE\\TALIX\\Movra20\\Plugins";

// Creates or opens root\keyPath[\subkey]; when data is given sets the named value (or
// the default value) to it as REG_SZ with the terminator counted. Failures are ignored.
void WriteKey(HKEY root, const char* keyPath, const char* subkey, const char* data,
              const char* valueName) {
  char path[1024];
  if (subkey) {
    std::snprintf(path, sizeof(path), "%s\\%s", keyPath, subkey);
  } else {
    std::snprintf(path, sizeof(path), "%s", keyPath);
  }
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS) {
    return;
  }
  if (data) {
    RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                   static_cast<DWORD>(std::strlen(data) + 1));
  }
  RegCloseKey(key);
}

// The registry form of the row's CLSID as an 8-bit string (38 characters).
void ClsidString(const CLSID& clsid, char out[39]) {
  LPOLESTR wide = nullptr;
  out[0] = 0;
  if (FAILED(StringFromCLSID(clsid, &wide)) || !wide) return;
  crt::wcstombs(out, wide, 39);
  out[38] = 0;
  // StringFromCLSID allocates the wide string with the COM task allocator, and the caller has to
  // release it.
  CoTaskMemFree(wide);
}

}  // namespace

void RegisterClassRow(const ClassTableEntry& row, const char* modulePath) {
  char clsid[39];
  ClsidString(*row.clsid, clsid);
  char clsidKey[64];
  // "CLSID\" and the 38-character identifier take 44 characters plus the terminator, which fits
  // the 64 bytes.
  std::snprintf(clsidKey, sizeof(clsidKey), "CLSID\\%s", clsid);

  WriteKey(HKEY_CLASSES_ROOT, clsidKey, nullptr, row.description, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, clsidKey, "InprocServer32", modulePath, nullptr);
  // This reopens the key of the line above to add a named value beside its default value. "Both"
  // lets COM create the object directly in a single-threaded or a multithreaded apartment.
  WriteKey(HKEY_CLASSES_ROOT, clsidKey, "InprocServer32", "Both", "ThreadingModel");
  WriteKey(HKEY_CLASSES_ROOT, clsidKey, "ProgID", row.progId, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, clsidKey, "VersionIndependentProgID", row.versionIndependentProgId,
           nullptr);
  WriteKey(HKEY_CLASSES_ROOT, row.versionIndependentProgId, nullptr, row.description, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, row.versionIndependentProgId, "CLSID", clsid, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, row.versionIndependentProgId, "CurVer", row.progId, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, row.progId, nullptr, row.description, nullptr);
  WriteKey(HKEY_CLASSES_ROOT, row.progId, "CLSID", clsid, nullptr);
  WriteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX", nullptr, nullptr, nullptr);
  WriteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\TALIX\\Movra20", nullptr, nullptr, nullptr);
  // The list key is shared by the registered classes: each adds one value, named by its CLSID,
  // with the version-independent ProgID as data.
  WriteKey(HKEY_LOCAL_MACHINE, kPluginListKey, nullptr, row.versionIndependentProgId, clsid);
}

void UnregisterClassRow(const ClassTableEntry& row) {
  char clsid[39];
  ClsidString(*row.clsid, clsid);
  char clsidKey[64];
  std::snprintf(clsidKey, sizeof(clsidKey), "CLSID\\%s", clsid);

  DeleteKeyTree(HKEY_CLASSES_ROOT, clsidKey, KEY_ALL_ACCESS, 256);
  DeleteKeyTree(HKEY_CLASSES_ROOT, row.versionIndependentProgId, KEY_ALL_ACCESS, 256);
  DeleteKeyTree(HKEY_CLASSES_ROOT, row.progId, KEY_ALL_ACCESS, 256);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPluginListKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    // Only this class's value goes; the list key stays because other classes may have values in
    // it.
    RegDeleteValueA(key, clsid);
    RegCloseKey(key);
  }
}

}  // namespace kelv
