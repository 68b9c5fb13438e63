// The AVI export's video stream.
#include "fileformats/avi/avi_video_stream.h"

#include <cmath>
#include <cstring>

#include "server/settings_array.h"
#include "win32/crt.h"

namespace kelv {
namespace {

// Presents a host document to Video for Windows as a read-only stream of uncompressed frames.
// Create has to run first: it copies the settings and derives the pixel format, image size, frame
// rate and length from the document. Info and ReadFormat report those values, and Read renders one
// frame on demand straight into the caller's buffer. The format header and the rendered frames
// share pixelFormat_ and imageSize_, so they have to change together. Calls that would alter the
// stream are refused.
constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kShortestFrame = 1000000;  // 1 ms
constexpr DWORD kDefaultRate = 15;
constexpr DWORD kStreamQuality = 7500;
constexpr LONG kInfoBytes = 140;

}  // namespace

int32_t ExportPixelFormat(int32_t format) {
  return format == kBuffer555 || format == kBufferBGR24 || format == kBufferBGRA32 ? format
                                                                                   : kBufferBGR24;
}

DWORD ExportFrameRate(int64_t duration) {
  if (duration < kShortestFrame) return kDefaultRate;
  // Adding half the duration rounds to the nearest rate: 33366666 ns is 29.97 frames per second
  // and gives 30, where plain division would give 29. The shortest duration that gets here, 1 ms,
  // gives 1000.
  return static_cast<DWORD>((kNanosecondsPerSecond + duration / 2) / duration);
}

// The added 1.0 lets the resolution survive a truncating conversion back: 96 dpi is 3779.53 per
// metre and is stored as 3780, which reads back as 96, whereas 3779 would read back as 95.
LONG PixelsPerMetre(int32_t dpi) {
  // 0.39370078740157477 inches per centimetre; the 1.0 rounds the truncation up.
  const double ppm = dpi * 100 * 0.39370078740157477 + 1.0;
  if (!(ppm < 2147483647.0)) return 2147483647;
  return ppm > -2147483648.0 ? static_cast<LONG>(ppm) : 0;
}

HRESULT STDMETHODCALLTYPE DocumentVideoStream::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The output pointer is already null when an unknown interface is refused. A successful query
  // adds a reference that the caller has to release.
  if (riid != IID_IUnknown && riid != IID_IAVIStream) return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IAVIStream*>(this);
  return S_OK;
}
ULONG STDMETHODCALLTYPE DocumentVideoStream::AddRef() {
  return ++refs_;
}
ULONG STDMETHODCALLTYPE DocumentVideoStream::Release() {
  // The count is kept in a local because the members are gone once the object has deleted itself.
  // The setting copies made by Create are freed before that.
  ULONG left = --refs_;
  if (left == 0) {
    for (SettingValue& s : settings_) FreeSetting(s);
    delete this;
  }
  return left;
}

// Takes a VideoStreamCreation through the LPARAM and needs it just for the duration of the call,
// apart from what its pointers and rows refer to. The document is kept as a plain pointer without
// a reference, so it must outlive the reads from this stream.
HRESULT STDMETHODCALLTYPE DocumentVideoStream::Create(LPARAM creation, LPARAM) {
  const auto* c = reinterpret_cast<const VideoStreamCreation*>(creation);
  if (!c || !c->document || !c->settings || c->rows.size() < kCommonSettingCount) {
    return E_INVALIDARG;
  }
  type_ = c->type;
  handler_ = c->handler;
  priority_ = c->priority;
  language_ = c->language;
  // The name is ANSI text; the stream's record carries it wide.
  if (c->name) MultiByteToWideChar(CP_ACP, 0, c->name, -1, name_, 63);
  document_ = c->document;
  rows_ = c->rows;
  // The settings and their rows have to be in place before Integer is used below, as it reads
  // both.
  for (uint32_t i = 0; i < kCommonSettingCount; ++i) CopySetting(settings_[i], c->settings[i]);

  DocumentInfo info{};
  if (FAILED(document_->GetInfo(&info))) return E_FAIL;
  if (info.width <= 0 || info.height <= 0 || info.frameCount < 0) return E_FAIL;
  pixelFormat_ = ExportPixelFormat(Integer(kSettingFormat));
  const uint32_t bits = BufferFormatBits(pixelFormat_);
  const uint64_t stride = BufferStride(bits, static_cast<uint32_t>(info.width));
  const uint64_t image = stride * static_cast<uint64_t>(info.height);
  // Read passes the image size on as a LONG and as an int32_t, so a frame above 2147483647 bytes
  // is refused here. The product is formed in 64 bits so that it cannot wrap before the test.
  if (image > 0x7FFFFFFFu) return E_FAIL;
  imageSize_ = static_cast<DWORD>(image);
  // 16-, 24- and 32-bit frames carry no colour table.
  paletteColors_ = 0;
  format_.assign(sizeof(BITMAPINFOHEADER) + size_t(paletteColors_) * sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(h);
  h.biWidth = info.width;
  h.biHeight = info.height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = imageSize_;
  h.biXPelsPerMeter = PixelsPerMetre(info.dpiX);
  h.biYPelsPerMeter = PixelsPerMetre(info.dpiY);
  h.biClrUsed = h.biClrImportant = static_cast<DWORD>(paletteColors_);
  std::memcpy(format_.data(), &h, sizeof(h));
  rate_ = ExportFrameRate(info.frameDuration);
  length_ = static_cast<DWORD>(info.frameCount);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentVideoStream::Info(AVISTREAMINFOW* psi, LONG lSize) {
  // Sizes from 140 bytes up are accepted. A caller with less room than the full wide record gets
  // its leading part, which cuts into the name, the last field.
  if (lSize < kInfoBytes) return AVIERR_BUFFERTOOSMALL;
  if (!psi) return AVIERR_BADPARAM;
  AVISTREAMINFOW info{};
  info.fccType = type_;
  info.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
  info.dwFlags = AVISTREAMINFO_FORMATCHANGES;
  info.wPriority = priority_;
  info.wLanguage = language_;
  // With a scale of 1 the rate is directly the whole number of frames per second that Create
  // worked out.
  info.dwScale = 1;
  info.dwRate = rate_;
  info.dwStart = 0;
  info.dwLength = length_;
  info.dwSuggestedBufferSize = imageSize_;
  info.dwQuality = kStreamQuality;
  info.dwSampleSize = 0;
  // Before Create there is no header to read, so the rectangle stays empty.
  if (!format_.empty()) info.rcFrame = RECT{0, 0, header().biWidth, header().biHeight};
  std::memcpy(info.szName, name_, sizeof(info.szName));
  // The record the caller named, up to the wide record's size.
  std::memcpy(psi, &info, std::min(sizeof(info), static_cast<size_t>(lSize)));
  return S_OK;
}

// The format is set once, at position 0. A forward search for a format change from position 5
// therefore finds nothing and returns -1, while a backward one returns 0.
LONG STDMETHODCALLTYPE DocumentVideoStream::FindSample(LONG lPos, LONG lFlags) {
  if ((static_cast<DWORD>(lFlags) & FIND_TYPE) == FIND_FORMAT) {
    return (static_cast<DWORD>(lFlags) & FIND_DIR) == FIND_NEXT && lPos > 0 ? -1 : 0;
  }
  return lPos;  // every frame is a key frame
}

HRESULT STDMETHODCALLTYPE DocumentVideoStream::ReadFormat(LONG lPos, LPVOID lpFormat,
                                                          LONG* lpcbFormat) {
  if (!lpcbFormat) return AVIERR_BADPARAM;
  const LONG needed = static_cast<LONG>(format_.size());
  // A null buffer or a size of 0 is a query for the size and succeeds. A buffer that is too small
  // also learns the size, but with an error, so the caller can allocate and ask again.
  if (!lpFormat || *lpcbFormat == 0) {
    *lpcbFormat = needed;
    return S_OK;
  }
  if (*lpcbFormat < needed) {
    *lpcbFormat = needed;
    return AVIERR_BUFFERTOOSMALL;
  }
  if (lPos == 0 && paletteColors_ > 0) {
    PaletteRecord palette{};
    palette.capacity = 256;
    PaletteRequest request{
        0, 0, kAllLayers, Integer(kSettingPaletteOption), paletteColors_, kTransparencyOpaque};
    if (HRESULT r = document_->MakePalette(&palette, &request); FAILED(r)) return r;
    auto* table = reinterpret_cast<RGBQUAD*>(format_.data() + sizeof(BITMAPINFOHEADER));
    for (int32_t i = 0; i < paletteColors_ && i < 256; ++i) {
      table[i] = RGBQUAD{palette.entries[i][0], palette.entries[i][1], palette.entries[i][2], 0};
    }
  }
  std::memcpy(lpFormat, format_.data(), format_.size());
  *lpcbFormat = needed;
  return S_OK;
}

// Delivers exactly one frame per call, however many samples are asked for, and reports that
// through plSamples. Without a buffer nothing is rendered and the sizes alone are returned.
HRESULT STDMETHODCALLTYPE DocumentVideoStream::Read(LONG lStart, LONG, LPVOID lpBuffer,
                                                    LONG cbBuffer, LONG* plBytes, LONG* plSamples) {
  // Rounds the scaled length to whole frames; at the scale of 1.0 it equals length_, so 10 frames
  // accept positions 0 to 9.
  const double length = std::floor(length_ / lengthScale_ + 0.5);
  if (lStart < 0 || lStart >= length) return AVIERR_BADPARAM;
  if (lpBuffer) {
    // The size is checked before rendering, as the request below lets the document fill imageSize_
    // bytes. The size needed is returned along with the error.
    if (cbBuffer < static_cast<LONG>(imageSize_)) {
      if (plBytes) *plBytes = static_cast<LONG>(imageSize_);
      if (plSamples) *plSamples = 1;
      return AVIERR_BUFFERTOOSMALL;
    }
    RenderRequest request{};
    request.format = pixelFormat_;
    request.frame = lStart;
    request.layer = kAllLayers;
    request.buffer = lpBuffer;
    request.bufferSize = static_cast<int32_t>(imageSize_);
    request.renderOption = Integer(kSettingRenderOption);
    request.renderLevel = SettingReal(settings_, rows_[kSettingRenderLevel]);
    request.transparencyMode = kTransparencyAlpha;
    PaletteRecord palette{};
    palette.capacity = 256;
    palette.used = paletteColors_;
    const auto* table = format_.data() + sizeof(BITMAPINFOHEADER);
    for (int32_t i = 0; i < paletteColors_ && i < 256; ++i) {
      std::memcpy(palette.entries[i], table + 4 * i, 4);
    }
    if (HRESULT r = document_->Render(&request, &palette); FAILED(r)) return r;
  }
  if (plBytes) *plBytes = static_cast<LONG>(imageSize_);
  if (plSamples) *plSamples = 1;
  return S_OK;
}

// This and the methods below refuse to change the stream: its content is defined by the document
// and the settings given to Create.
HRESULT STDMETHODCALLTYPE DocumentVideoStream::SetFormat(LONG, LPVOID, LONG) {
  return AVIERR_UNSUPPORTED;
}
HRESULT STDMETHODCALLTYPE DocumentVideoStream::Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*,
                                                     LONG*) {
  return AVIERR_UNSUPPORTED;
}
HRESULT STDMETHODCALLTYPE DocumentVideoStream::Delete(LONG, LONG) {
  return AVIERR_UNSUPPORTED;
}
HRESULT STDMETHODCALLTYPE DocumentVideoStream::ReadData(DWORD, LPVOID, LONG*) {
  return AVIERR_UNSUPPORTED;
}
HRESULT STDMETHODCALLTYPE DocumentVideoStream::WriteData(DWORD, LPVOID, LONG) {
  return AVIERR_UNSUPPORTED;
}
HRESULT STDMETHODCALLTYPE DocumentVideoStream::SetInfo(AVISTREAMINFOW*, LONG) {
  return AVIERR_UNSUPPORTED;
}

}  // namespace kelv
