// The calls of the platform's video library (libkelvvideo), which holds everything built
// on FFmpeg: reading movies, decoding their frames and saving them. The platform loads it
// the first time a movie is opened or saved, so a program that never touches a movie does
// not pay for loading FFmpeg and the many libraries it brings.
#pragma once

#include "win32/vfw.h"

namespace kelv::avi {

struct VideoCalls {
  HRESULT (*openFile)(PAVIFILE* file, LPCSTR path);
  HRESULT (*getStream)(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
  // True for a stream of a movie the library opened.
  BOOL (*isFileStream)(PAVISTREAM stream);
  PGETFRAME (*getFrameOpen)(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
  LPVOID (*getFrame)(PGETFRAME frames, LONG position);
  HRESULT (*save)
  (LPCSTR path, AVISAVECALLBACK callback, int count, PAVISTREAM* streams,
   LPAVICOMPRESSOPTIONS* options);
};

// The library's one exported function, by this name: its calls.
using VideoCallsFunction = const VideoCalls* (*)();
constexpr const char kVideoCallsSymbol[] = "KelvVideoCalls";
// The library's file name; it lies beside the platform library.
constexpr const char kVideoLibraryName[] = "libkelvvideo.so.1";

// The calls, loading the library the first time; null when it cannot be loaded.
const VideoCalls* VideoLibrary();
// The calls if the library is already loaded, else null (nothing can come from it yet).
const VideoCalls* LoadedVideoLibrary();

}  // namespace kelv::avi
