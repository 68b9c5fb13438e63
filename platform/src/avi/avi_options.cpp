// Compression options without a dialog: the compressor the host chose in the registry,
// or for this process alone through KelvSetVideoCompression.
#include <atomic>
#include <cstring>

#include "avi/video_calls.h"
#include "win32/kelv_video.h"
#include "win32/registry.h"

namespace {

constexpr const char kVideoKey[] = "Software\\Kelvane\\Video";
constexpr DWORD kHandlerDib = mmioFOURCC('D', 'I', 'B', ' ');
constexpr DWORD kHandlerMjpeg = mmioFOURCC('M', 'J', 'P', 'G');

struct VideoChoice {
  DWORD handler = kHandlerDib;
  DWORD quality = 0xFFFFFFFFu;  // the compressor's default
};

constexpr DWORD kKeepQuality = 0xFFFFFFFFu;

// The process's own choice; 0 and kKeepQuality leave the registry's.
std::atomic<DWORD> g_processHandler{0};
std::atomic<DWORD> g_processQuality{kKeepQuality};

// "Compressor" names a four-character code; anything unknown keeps uncompressed frames.
VideoChoice ReadRegistryChoice() {
  VideoChoice choice;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kVideoKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return choice;
  }
  char code[16] = {};
  DWORD size = sizeof(code) - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key, "Compressor", nullptr, &type, reinterpret_cast<BYTE*>(code), &size) ==
          ERROR_SUCCESS &&
      type == REG_SZ) {
    char four[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && code[i]; ++i) four[i] = code[i];
    DWORD handler = mmioFOURCC(four[0], four[1], four[2], four[3]);
    if (handler == kHandlerMjpeg) choice.handler = handler;
  }
  DWORD quality = 0;
  size = sizeof(quality);
  if (RegQueryValueExA(key, "Quality", nullptr, &type, reinterpret_cast<BYTE*>(&quality), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && quality <= 10000) {
    choice.quality = quality;
  }
  RegCloseKey(key);
  return choice;
}

// A stream of a movie the video library opened (none while it is not loaded).
bool IsFileStream(PAVISTREAM stream) {
  const kelv::avi::VideoCalls* calls = kelv::avi::LoadedVideoLibrary();
  return calls && calls->isFileStream(stream);
}

VideoChoice ReadVideoChoice() {
  VideoChoice choice = ReadRegistryChoice();
  if (DWORD handler = g_processHandler.load(); handler != 0) choice.handler = handler;
  if (DWORD quality = g_processQuality.load(); quality != kKeepQuality) choice.quality = quality;
  return choice;
}

}  // namespace

extern "C" WINBASEAPI BOOL KelvSetVideoCompression(DWORD handler, DWORD quality) {
  if (handler != 0 && handler != kHandlerDib && handler != kHandlerMjpeg) return FALSE;
  if (quality != kKeepQuality && quality > 10000) return FALSE;
  g_processHandler = handler;
  g_processQuality = quality;
  return TRUE;
}

extern "C" WINBASEAPI BOOL WINAPI AVISaveOptions(HWND, UINT, int nStreams, PAVISTREAM* ppavi,
                                                 LPAVICOMPRESSOPTIONS* plpOptions) {
  if (nStreams <= 0 || !ppavi || !plpOptions) return FALSE;
  const VideoChoice choice = ReadVideoChoice();
  for (int i = 0; i < nStreams; ++i) {
    AVICOMPRESSOPTIONS* options = plpOptions[i];
    if (!options || !ppavi[i]) return FALSE;
    AVISTREAMINFOW info{};
    if (FAILED(ppavi[i]->Info(&info, sizeof(info)))) return FALSE;
    options->fccType = info.fccType;
    // Streams of an opened file are copied as they are.
    if (info.fccType != streamtypeVIDEO || IsFileStream(ppavi[i])) continue;
    options->fccHandler = choice.handler;
    if (choice.quality != 0xFFFFFFFFu) options->dwQuality = choice.quality;
    options->dwFlags |= AVICOMPRESSF_VALID;
  }
  return TRUE;
}

extern "C" WINBASEAPI LONG WINAPI AVISaveOptionsFree(int nStreams,
                                                     LPAVICOMPRESSOPTIONS* plpOptions) {
  if (nStreams < 0 || (nStreams > 0 && !plpOptions)) return AVIERR_BADPARAM;
  // The formats and parameters the options name belong to their callers here: nothing
  // in them was allocated by these functions.
  for (int i = 0; i < nStreams; ++i) {
    if (!plpOptions[i]) continue;
    plpOptions[i]->cbParms = 0;
    plpOptions[i]->lpParms = nullptr;
  }
  return AVIERR_OK;
}
