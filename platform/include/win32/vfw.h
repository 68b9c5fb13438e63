// Video for Windows: the AVIFile subset the AVI filters call (files, streams, stream
// information, the frame decompressor, compression options and saving), the version
// query, and the records these share with GDI and the wave format. Built for Windows
// this is the system's <vfw.h>.
#pragma once

#ifdef _WIN32
#include "win32/windows.h"
// After windows.h, which it needs.
#include <vfw.h>
#else  // the platform's declarations

#include "win32/com.h"
#include "win32/types.h"

#pragma pack(push, 4)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u

#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

#define WAVE_FORMAT_PCM 1u

#define mmioFOURCC(a, b, c, d)                                                                  \
  (static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) | \
   (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |                                           \
   (static_cast<DWORD>(static_cast<BYTE>(d)) << 24))

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define streamtypeMIDI mmioFOURCC('m', 'i', 'd', 's')
#define streamtypeTEXT mmioFOURCC('t', 'x', 't', 's')

// Stream information. The ANSI record is 140 bytes; the wide one carries the name as
// 64 wide characters.
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
static_assert(sizeof(AVISTREAMINFOA) == 140);
using LPAVISTREAMINFOA = AVISTREAMINFOA*;

struct AVISTREAMINFOW {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  WCHAR szName[64];
};
static_assert(sizeof(AVISTREAMINFOW) == 204);
using LPAVISTREAMINFOW = AVISTREAMINFOW*;

#define AVISTREAMINFO_DISABLED 0x00000001u
#define AVISTREAMINFO_FORMATCHANGES 0x00010000u

// Compression options of one stream: 44 bytes on a 32-bit target; the three pointer
// fields are 8 bytes on LP64.
struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
static_assert(sizeof(void*) == 4 ? sizeof(AVICOMPRESSOPTIONS) == 44
                                 : sizeof(AVICOMPRESSOPTIONS) == 52);
using LPAVICOMPRESSOPTIONS = AVICOMPRESSOPTIONS*;

#pragma pack(pop)

#define AVICOMPRESSF_INTERLEAVE 0x00000001u
#define AVICOMPRESSF_DATARATE 0x00000002u
#define AVICOMPRESSF_KEYFRAMES 0x00000004u
#define AVICOMPRESSF_VALID 0x00000008u

#define ICMF_CHOOSE_KEYFRAME 0x0001u
#define ICMF_CHOOSE_DATARATE 0x0002u
#define ICMF_CHOOSE_PREVIEW 0x0004u

// File open modes (the OpenFile flags AVIFileOpen takes).
#define OF_READ 0x00000000u
#define OF_WRITE 0x00000001u
#define OF_READWRITE 0x00000002u
#define OF_CREATE 0x00001000u
#define OF_SHARE_DENY_WRITE 0x00000020u

// FindSample flags.
#define FIND_DIR 0x0000000Fu
#define FIND_NEXT 0x00000001u
#define FIND_PREV 0x00000004u
#define FIND_FROM_START 0x00000008u
#define FIND_TYPE 0x000000F0u
#define FIND_KEY 0x00000010u
#define FIND_ANY 0x00000020u
#define FIND_FORMAT 0x00000040u

#define AVISTREAMREAD_CONVENIENT (-1L)

// AVIFile errors: MAKE_SCODE(SEVERITY_ERROR, FACILITY_ITF, 0x4000 + n).
#define MAKE_AVIERR(error) static_cast<HRESULT>(0x80044000u + (error))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)

// {00020021-0000-0000-C000-000000000046}
inline constexpr IID IID_IAVIStream{
    0x00020021, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020020-0000-0000-C000-000000000046}
inline constexpr IID IID_IAVIFile{
    0x00020020, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020023-0000-0000-C000-000000000046}
inline constexpr IID IID_IGetFrame{
    0x00020023, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// One stream of a movie, in the standard slot order.
struct IAVIStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Create(LPARAM lParam1, LPARAM lParam2) = 0;  // 3
  virtual HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG lSize) = 0;   // 4
  virtual LONG STDMETHODCALLTYPE FindSample(LONG lPos, LONG lFlags) = 0;         // 5
  virtual HRESULT STDMETHODCALLTYPE ReadFormat(LONG lPos, LPVOID lpFormat,
                                               LONG* lpcbFormat) = 0;  // 6
  virtual HRESULT STDMETHODCALLTYPE SetFormat(LONG lPos, LPVOID lpFormat,
                                              LONG cbFormat) = 0;  // 7
  virtual HRESULT STDMETHODCALLTYPE Read(LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                         LONG* plBytes,
                                         LONG* plSamples) = 0;  // 8
  virtual HRESULT STDMETHODCALLTYPE Write(LONG lStart, LONG lSamples, LPVOID lpBuffer,
                                          LONG cbBuffer, DWORD dwFlags, LONG* plSampWritten,
                                          LONG* plBytesWritten) = 0;                   // 9
  virtual HRESULT STDMETHODCALLTYPE Delete(LONG lStart, LONG lSamples) = 0;            // 10
  virtual HRESULT STDMETHODCALLTYPE ReadData(DWORD fcc, LPVOID lp, LONG* lpcb) = 0;    // 11
  virtual HRESULT STDMETHODCALLTYPE WriteData(DWORD fcc, LPVOID lp, LONG cb) = 0;      // 12
  virtual HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW* lpInfo, LONG cbInfo) = 0;  // 13
};
using PAVISTREAM = IAVIStream*;

// An open movie file; only its reference count is used through the interface here.
struct IAVIFile : IUnknown {};
using PAVIFILE = IAVIFile*;

// A frame decompressor.
struct IGetFrame : IUnknown {};
using PGETFRAME = IGetFrame*;

// Save progress in percent; TRUE asks the save to stop.
using AVISAVECALLBACK = BOOL(CALLBACK*)(int percent);

// Library reference count: balanced calls; the first sets the library up.
extern "C" WINBASEAPI void WINAPI AVIFileInit();
extern "C" WINBASEAPI void WINAPI AVIFileExit();

// Opens a movie for reading (OF_READ). AVIERR_FILEOPEN when the file cannot be opened,
// AVIERR_BADFORMAT when it is not a movie the library reads; *ppfile is null then.
extern "C" WINBASEAPI HRESULT WINAPI AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode,
                                                  LPCLSID lpHandler);
extern "C" WINBASEAPI ULONG WINAPI AVIFileAddRef(PAVIFILE pfile);
extern "C" WINBASEAPI ULONG WINAPI AVIFileRelease(PAVIFILE pfile);
// The lParam-th stream (from 0) of type fccType (0: any type). AVIERR_NODATA when there is
// none. The stream holds the file open while it lives.
extern "C" WINBASEAPI HRESULT WINAPI AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi,
                                                      DWORD fccType, LONG lParam);

extern "C" WINBASEAPI ULONG WINAPI AVIStreamAddRef(PAVISTREAM pavi);
extern "C" WINBASEAPI ULONG WINAPI AVIStreamRelease(PAVISTREAM pavi);
// The stream's information with its name in ANSI; lSize bytes at most.
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamInfoA(PAVISTREAM pavi, LPAVISTREAMINFOA psi,
                                                    LONG lSize);
extern "C" WINBASEAPI LONG WINAPI AVIStreamStart(PAVISTREAM pavi);
extern "C" WINBASEAPI LONG WINAPI AVIStreamLength(PAVISTREAM pavi);
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos,
                                                         LPVOID lpFormat, LONG* lpcbFormat);
// Samples of an audio stream of fixed sample size (the bytes of its chunks, in file
// order); lpBuffer null asks for the size of lSamples samples (AVISTREAMREAD_CONVENIENT:
// all that are left) without reading. A buffer too small for one sample gives
// AVIERR_BUFFERTOOSMALL; a start past the end reads nothing.
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples,
                                                   LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                                                   LONG* plSamples);

// A decompressor of a video stream into device-independent bitmaps of the format asked
// for (bottom-up, rows padded to 4 bytes; 24 bits per pixel is always available), or,
// with no format, the stream's own bit depth where it has one. Null when the stream
// cannot be decoded or the format cannot be delivered.
extern "C" WINBASEAPI PGETFRAME WINAPI AVIStreamGetFrameOpen(PAVISTREAM pavi,
                                                             LPBITMAPINFOHEADER lpbiWanted);
// The packed bitmap (header, colour table, pixels) of the frame at stream position lPos;
// valid until the next call or the close. Null when the frame cannot be decoded.
extern "C" WINBASEAPI LPVOID WINAPI AVIStreamGetFrame(PGETFRAME pg, LONG lPos);
extern "C" WINBASEAPI HRESULT WINAPI AVIStreamGetFrameClose(PGETFRAME pg);

// Fills the options of each stream. No dialog is shown: video streams take the
// compressor the host chose, by the registry value "Compressor" (a four-character code,
// "DIB " uncompressed or "MJPG"; default uncompressed) and "Quality" (0..10000) under
// HKEY_CURRENT_USER\Software\Kelvane\Video; other streams are copied as they are.
// TRUE when the options were filled.
extern "C" WINBASEAPI BOOL WINAPI AVISaveOptions(HWND hwnd, UINT uiFlags, int nStreams,
                                                 PAVISTREAM* ppavi,
                                                 LPAVICOMPRESSOPTIONS* plpOptions);
extern "C" WINBASEAPI LONG WINAPI AVISaveOptionsFree(int nStreams,
                                                     LPAVICOMPRESSOPTIONS* plpOptions);
// Writes the streams into a new movie: video streams through their Read operation and
// the compressor of their options, PCM audio streams of the caller's own through their
// Read operation, streams of an opened file copied packet for packet.
// The movie is written under a temporary name and takes szFile's place only when the
// whole save succeeded; a stop asked by the callback gives AVIERR_USERABORT.
extern "C" WINBASEAPI HRESULT WINAPI AVISaveVA(LPCSTR szFile, CLSID* pclsidHandler,
                                               AVISAVECALLBACK lpfnCallback, int nStreams,
                                               PAVISTREAM* ppavi, LPAVICOMPRESSOPTIONS* plpOptions);

// The installed version of Video for Windows, 0x010A0000 for 1.10.
extern "C" WINBASEAPI DWORD WINAPI VideoForWindowsVersion();

#endif
