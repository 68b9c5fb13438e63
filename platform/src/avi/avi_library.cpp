// The AVIFile library's reference count and the Video for Windows version query.
#include <atomic>

#include "win32/vfw.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
std::atomic<int> g_users{0};
}  // namespace

extern "C" WINBASEAPI void WINAPI AVIFileInit() {
  // The libraries print nothing of their own: failures come back as status values.
  if (g_users.fetch_add(1) == 0) av_log_set_level(AV_LOG_QUIET);
}

extern "C" WINBASEAPI void WINAPI AVIFileExit() {
  int users = g_users.load();
  while (users > 0 && !g_users.compare_exchange_weak(users, users - 1)) {
  }
}

extern "C" WINBASEAPI DWORD WINAPI VideoForWindowsVersion() {
  return 0x010A0000u;
}
