// Recursive deletion of a registry key with everything below it.
#pragma once

#include "win32/registry.h"

namespace kelv {

// Opens parent\path with the given rights, deletes every subkey's tree (enumerating
// index 0 with a name buffer of nameChars characters until none is left) and then the
// key itself. Stops at the first failure and returns its Win32 status; an empty path
// fails with ERROR_BADKEY.
LONG DeleteKeyTree(HKEY parent, const char* path, REGSAM access, DWORD nameChars);

}  // namespace kelv
