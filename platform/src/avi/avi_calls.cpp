// The AVIFile calls: those that open, decode or save go to the video library
// (avi/video_calls.h); those that only reach an object through its interface stay here.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "avi/video_calls.h"
#include "win32/crt.h"

using kelv::avi::LoadedVideoLibrary;
using kelv::avi::VideoCalls;
using kelv::avi::VideoLibrary;

// Checks arguments, then forwards along one of two paths. Opening and saving fetch a call table
// from VideoLibrary(); getting a stream, opening a frame decompressor and decoding a frame use
// LoadedVideoLibrary(), as they work on objects that exist only after earlier calls. A null table
// becomes an error code or a null result. The remaining functions call the object's own interface,
// so they also work on streams the caller implements. No state is kept here between calls.
extern "C" WINBASEAPI HRESULT WINAPI AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode,
                                                  LPCLSID) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile) return AVIERR_BADPARAM;
  // OF_READ is 0 and cannot be tested for, so the writing bits are refused instead. Sharing bits
  // pass: OF_SHARE_DENY_WRITE (0x20) has no bit in common with the mask 0x1003.
  if (uMode & (OF_WRITE | OF_READWRITE | OF_CREATE)) return AVIERR_UNSUPPORTED;
  const VideoCalls* calls = VideoLibrary();
  return calls ? calls->openFile(ppfile, szFile) : AVIERR_UNSUPPORTED;
}

extern "C" WINBASEAPI ULONG WINAPI AVIFileAddRef(PAVIFILE pfile) {
  return pfile ? pfile->AddRef() : 0;
}
extern "C" WINBASEAPI ULONG WINAPI AVIFileRelease(PAVIFILE pfile) {
  return pfile ? pfile->Release() : 0;
}

extern "C" WINBASEAPI HRESULT WINAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi,
                                                      DWORD fccType, LONG lParam) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  // Only the video library opens files: without it loaded there is none of its own.
  const VideoCalls* calls = LoadedVideoLibrary();
  return calls ? calls->getStream(pfile, ppavi, fccType, lParam) : AVIERR_BADPARAM;
}

extern "C" WINBASEAPI ULONG WINAPI AVIStreamAddRef(PAVISTREAM pavi) {
  return pavi ? pavi->AddRef() : 0;
}
extern "C" WINBASEAPI ULONG WINAPI AVIStreamRelease(PAVISTREAM pavi) {
  return pavi ? pavi->Release() : 0;
}

// Asks the stream for its wide record and narrows it, since IAVIStream::Info has no ANSI form.
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi,
                                                    LONG lSize) {
  if (!pavi || !psi || lSize < 0) return AVIERR_BADPARAM;
  AVISTREAMINFOW wide{};
  HRESULT result = pavi->Info(&wide, sizeof(wide));
  if (FAILED(result)) return result;
  AVISTREAMINFOA ansi{};
  // Both records have the same layout up to szName, so the first 76 bytes (140 less the 64 of the
  // name) copy unchanged.
  std::memcpy(&ansi, &wide, offsetof(AVISTREAMINFOA, szName));
  WideCharToMultiByte(CP_ACP, 0, wide.szName, -1, ansi.szName, sizeof(ansi.szName), nullptr,
                      nullptr);
  // A name that does not fit in 64 bytes makes the conversion fail and can leave the buffer
  // unterminated.
  ansi.szName[sizeof(ansi.szName) - 1] = 0;
  // The cast relies on the negative check above. An lSize of 76 delivers all fields but the name;
  // 200 still writes only 140 bytes.
  std::memcpy(psi, &ansi, std::min<size_t>(static_cast<size_t>(lSize), sizeof(ansi)));
  return S_OK;
}

// Gives -1 for a null stream or a failed Info, so callers must test for it before using the result
// as a position.
extern "C" WINBASEAPI LONG WINAPI AVIStreamStart(PAVISTREAM pavi) {
  AVISTREAMINFOW info{};
  return pavi && SUCCEEDED(pavi->Info(&info, sizeof(info))) ? static_cast<LONG>(info.dwStart) : -1;
}
extern "C" WINBASEAPI LONG WINAPI AVIStreamLength(PAVISTREAM pavi) {
  AVISTREAMINFOW info{};
  return pavi && SUCCEEDED(pavi->Info(&info, sizeof(info))) ? static_cast<LONG>(info.dwLength) : -1;
}
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos,
                                                         LPVOID lpFormat, LONG* lpcbFormat) {
  return pavi ? pavi->ReadFormat(lPos, lpFormat, lpcbFormat) : AVIERR_BADPARAM;
}
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples,
                                                   LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                                                   LONG* plSamples) {
  return pavi ? pavi->Read(lStart, lSamples, lpBuffer, cbBuffer, plBytes, plSamples)
              : AVIERR_BADPARAM;
}

extern "C" WINBASEAPI PGETFRAME WINAPI AVIStreamGetFrameOpen(PAVISTREAM pavi,
                                                             LPBITMAPINFOHEADER lpbiWanted) {
  const VideoCalls* calls = LoadedVideoLibrary();
  return calls ? calls->getFrameOpen(pavi, lpbiWanted) : nullptr;
}

extern "C" WINBASEAPI LPVOID WINAPI AVIStreamGetFrame(PGETFRAME pg, LONG lPos) {
  const VideoCalls* calls = LoadedVideoLibrary();
  return calls ? calls->getFrame(pg, lPos) : nullptr;
}

// Drops the caller's reference through the interface itself, so no call table is needed.
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamGetFrameClose(PGETFRAME pg) {
  if (!pg) return AVIERR_BADHANDLE;
  pg->Release();
  return S_OK;
}

extern "C" WINBASEAPI HRESULT WINAPI AVISaveVA(LPCSTR szFile, CLSID*, AVISAVECALLBACK lpfnCallback,
                                               int nStreams, PAVISTREAM* ppavi,
                                               LPAVICOMPRESSOPTIONS* plpOptions) {
  // plpOptions is not checked here and reaches the library's save as given.
  if (!szFile || nStreams <= 0 || !ppavi) return AVIERR_BADPARAM;
  const VideoCalls* calls = VideoLibrary();
  return calls ? calls->save(szFile, lpfnCallback, nStreams, ppavi, plpOptions)
               : AVIERR_UNSUPPORTED;
}
