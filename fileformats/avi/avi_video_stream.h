// DocumentVideoStream: the AVI export's video stream, the host document seen through
// IAVIStream. Every frame is a key frame rendered by the document source.
#pragma once

#include <atomic>
#include <vector>

#include "fileformats/file_filter.h"
#include "win32/vfw.h"

namespace kelv {

// What Create takes (its first argument points at one).
struct VideoStreamCreation {
  DWORD type;
  DWORD handler;
  WORD priority;
  WORD language;
  const char* name;  // ANSI
  IDocumentSource* document;
  const SettingValue* settings;  // the eight common settings
  SettingRows rows;              // their rows, for the values of records of another type
};

// The export's pixel format of a Format setting: 6, 7 and 8 stay, all else becomes 7.
int32_t ExportPixelFormat(int32_t format);
// Frames per second of a frame duration: 15 below 1 ms, else rounded to the nearest.
DWORD ExportFrameRate(int64_t duration);
// Pixels per metre of a resolution, as the frame header stores it.
LONG PixelsPerMetre(int32_t dpi);

class DocumentVideoStream final : public IAVIStream {
 public:
  // Created with one reference.
  DocumentVideoStream() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Create(LPARAM creation, LPARAM) override;
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* psi, LONG lSize) override;
  LONG STDMETHODCALLTYPE FindSample(LONG lPos, LONG lFlags) override;
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG lPos, LPVOID lpFormat, LONG* lpcbFormat) override;
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override;
  HRESULT STDMETHODCALLTYPE Read(LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                                 LONG* plBytes, LONG* plSamples) override;
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override;
  HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override;
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override;
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override;
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override;

 private:
  ~DocumentVideoStream() = default;
  const BITMAPINFOHEADER& header() const {
    return *reinterpret_cast<const BITMAPINFOHEADER*>(format_.data());
  }
  int32_t Integer(CommonSetting s) const { return SettingInteger(settings_, rows_[s]); }

  std::atomic<ULONG> refs_{1};
  DWORD type_ = 0;
  DWORD handler_ = 0;
  WORD priority_ = 0;
  WORD language_ = 0;
  WCHAR name_[64] = {};
  IDocumentSource* document_ = nullptr;
  SettingValue settings_[kCommonSettingCount] = {};
  SettingRows rows_;
  int32_t pixelFormat_ = kBufferBGR24;
  int32_t paletteColors_ = 0;
  std::vector<uint8_t> format_;  // BITMAPINFOHEADER and colour table
  DWORD rate_ = 15;
  DWORD length_ = 0;
  DWORD imageSize_ = 0;
  double lengthScale_ = 1.0;
};

}  // namespace kelv
