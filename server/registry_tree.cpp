// Recursive registry key deletion.
#include "server/registry_tree.h"

#include <vector>

namespace kelv {

// Works depth first, because RegDeleteKeyA refuses a key that still has subkeys. Index 0 is right
// on every pass, since deleting a child moves the next one into its place.
LONG DeleteKeyTree(HKEY parent, const char* path, REGSAM access, DWORD nameChars) {
  if (!path || !*path) return ERROR_BADKEY;
  HKEY key = nullptr;
  LONG status = RegOpenKeyExA(parent, path, 0, access, &key);
  if (status != ERROR_SUCCESS) return status;
  std::vector<char> name(nameChars);
  for (;;) {
    // The enumeration overwrites length with the name's length, so it is reset each pass.
    DWORD length = nameChars;
    status = RegEnumKeyExA(key, 0, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) {
      RegCloseKey(key);
      return RegDeleteKeyA(parent, path);
    }
    if (status != ERROR_SUCCESS) break;
    status = DeleteKeyTree(key, name.data(), access, nameChars);
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return status;
}

}  // namespace kelv
