// The thread-local last-error value of kernel32.
#include "win32/types.h"

namespace {
thread_local DWORD lastError = 0;
}

extern "C" WINBASEAPI DWORD GetLastError() {
  return lastError;
}
extern "C" WINBASEAPI void SetLastError(DWORD error) {
  lastError = error;
}
