// The AVIFile library's reference count, the Video for Windows version query, and the
// loading of the video library that does the work on movies (avi/video_calls.h).
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "avi/video_calls.h"
#include "core/library_paths.h"

namespace kelv::avi {
namespace {

std::atomic<int> g_users{0};
std::atomic<const VideoCalls*> g_calls{nullptr};
std::once_flag g_loadOnce;

// The folder of the platform library itself, with its trailing slash ("" if unknown).
std::string PlatformFolder() {
  const std::string path = core::PathOfAddress(reinterpret_cast<const void*>(&VideoLibrary));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void Load() {
  // A program built with the video code inside it (the movie fuzzer) uses its own.
  void* symbol = dlsym(RTLD_DEFAULT, kVideoCallsSymbol);
  if (!symbol) {
    void* library = dlopen((PlatformFolder() + kVideoLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) library = dlopen(kVideoLibraryName, RTLD_NOW | RTLD_LOCAL);
    // Loaded for the rest of the process: its objects may outlive any one user.
    if (library) symbol = dlsym(library, kVideoCallsSymbol);
  }
  if (symbol) g_calls = reinterpret_cast<VideoCallsFunction>(symbol)();
}

}  // namespace

const VideoCalls* VideoLibrary() {
  std::call_once(g_loadOnce, Load);
  return g_calls.load();
}

const VideoCalls* LoadedVideoLibrary() {
  return g_calls.load();
}

}  // namespace kelv::avi

extern "C" WINBASEAPI void WINAPI AVIFileInit() {
  kelv::avi::g_users.fetch_add(1);
}

extern "C" WINBASEAPI void WINAPI AVIFileExit() {
  int users = kelv::avi::g_users.load();
  while (users > 0 && !kelv::avi::g_users.compare_exchange_weak(users, users - 1)) {
  }
}

extern "C" WINBASEAPI DWORD WINAPI VideoForWindowsVersion() {
  return 0x010A0000u;
}
