// The AVI import filter.
#include "fileformats/avi/avi_import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fileformats/avi/avi_settings.h"

namespace kelv {
namespace {

// Reads the first video stream of an AVI file as a sequence of uncompressed bitmaps. Open asks the
// decompressor for 24-bit frames, settles for its own format otherwise, and decodes the first
// frame to learn what really arrives; GetInfo describes the movie from that header and the
// stream's record. ReadFrame decodes one frame at a time and copies its palette and pixels into
// the host's buffers, bottom row first. GetExtraStreams hands out the file's sound streams. All of
// them depend on the handles Open sets and ReleaseMovie clears.
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// One inch is exactly 0.0254 m.
constexpr double kMetresPerInch = 0.0254;
// Colour masks that follow a header of bit fields.
constexpr size_t kBitFieldMasks = 12;

// The buffer format of a decompressed frame's bit count; -1 for one the host has none for.
int32_t FormatOfBits(int bits) {
  switch (bits) {
    case 1:
      return kBuffer1Bit;
    case 4:
      return kBuffer4Bit;
    case 8:
      return kBuffer8Bit;
    case 16:
      return kBuffer555;
    case 24:
      return kBufferBGR24;
    case 32:
      return kBufferBGRA32;
    default:
      return -1;
  }
}

// The colour table entries of a frame header: colours used, or the full table of an
// indexed depth.
uint32_t TableColors(const BITMAPINFOHEADER& h) {
  // An explicit count wins over the depth: an 8-bit header with biClrUsed 0 means 256 entries,
  // with biClrUsed 20 it means 20. Deeper formats without a count have no table.
  if (h.biClrUsed != 0) return h.biClrUsed;
  return h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
}

// The distance between two 32-bit edges can need 33 bits: right 2147483647 and left -1 give
// 2147483648, which is held at 2147483647 instead of wrapping to a negative side.
LONG SaturatedLong(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Bytes of a bottom-up bitmap of width x |height| at bits per pixel, 0 for a width that is
// not positive, saturated at the largest DWORD.
DWORD ImageSize(LONG width, LONG height, uint32_t bits) {
  if (width <= 0) return 0;
  // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up to 4
  // units, or 16 bytes for 15 bytes of colour.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // Widening before taking the absolute value matters for the lowest LONG, whose positive
  // counterpart does not fit in 32 bits.
  const uint64_t rows = static_cast<uint64_t>(std::llabs(int64_t{height}));
  // Dividing the limit by the rows tells whether the product would exceed a DWORD before it is
  // formed; the test on rows avoids a division by zero.
  if (rows != 0 && stride > 0xFFFFFFFFu / rows) return 0xFFFFFFFFu;
  return static_cast<DWORD>(stride * rows);
}

}  // namespace

AviImportFilter::AviImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                                 SettingRows rows)
    : ImportFilter(outer, descriptor, rows) {
  AVIFileInit();
}

AviImportFilter::~AviImportFilter() {
  ReleaseMovie();
  AVIFileExit();
}

// Releases in reverse order of opening: the frame decoder uses the stream, and the stream belongs
// to the file. Each handle is tested and then cleared, so this also serves a half-finished Open
// and repeated calls.
void AviImportFilter::ReleaseMovie() {
  if (frames_) AVIStreamGetFrameClose(frames_);
  if (video_) AVIStreamRelease(video_);
  if (file_) AVIFileRelease(file_);
  frames_ = nullptr;
  video_ = nullptr;
  file_ = nullptr;
  header_ = BITMAPINFOHEADER{};
  info_ = AVISTREAMINFOA{};
}

HRESULT STDMETHODCALLTYPE AviImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  // The previous movie is dropped only after the new path has converted, so a path that cannot be
  // converted leaves the open movie in place.
  ReleaseMovie();
  if (AVIFileOpenA(&file_, ansi, OF_READ, nullptr) != 0 ||
      AVIFileGetStream(file_, &video_, streamtypeVIDEO, 0) != 0 ||
      AVIStreamInfoA(video_, &info_, sizeof(info_)) != 0) {
    ReleaseMovie();
    return E_FAIL;
  }
  BITMAPINFOHEADER wanted{};
  wanted.biSize = sizeof(wanted);
  // The stream's rectangle is the file's to choose: its sides and the image size saturate.
  wanted.biWidth = SaturatedLong(int64_t{info_.rcFrame.right} - info_.rcFrame.left);
  wanted.biHeight = SaturatedLong(int64_t{info_.rcFrame.bottom} - info_.rcFrame.top);
  wanted.biPlanes = 1;
  wanted.biBitCount = 24;
  wanted.biCompression = BI_RGB;
  wanted.biSizeImage = ImageSize(wanted.biWidth, wanted.biHeight, 24);
  frames_ = AVIStreamGetFrameOpen(video_, &wanted);
  // The decompressor's own format when it cannot deliver 24 bits.
  if (!frames_) frames_ = AVIStreamGetFrameOpen(video_, nullptr);
  // Frame 0 of the document is stream position dwStart, which need not be 0. Decoding it here
  // proves that the movie can be read and yields the format actually delivered, which may differ
  // from the one wanted.
  const void* first =
      frames_ ? AVIStreamGetFrame(frames_, static_cast<LONG>(info_.dwStart)) : nullptr;
  if (!first) {
    ReleaseMovie();
    return E_FAIL;
  }
  std::memcpy(&header_, first, sizeof(header_));
  // A shorter header, such as the 12-byte core header, has other fields at these offsets, so
  // nothing read from it as a BITMAPINFOHEADER would be valid.
  if (header_.biSize < sizeof(header_)) {
    ReleaseMovie();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AviImportFilter::Close() {
  ReleaseMovie();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AviImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 2;
  return S_OK;
}

// Fills out[0] with the count and the following elements with streams: two audio streams and one
// MIDI stream give 3, audio, audio, MIDI. The caller must provide 17 elements and takes over one
// reference per stream. Without an open file the list is empty and the call succeeds.
HRESULT STDMETHODCALLTYPE AviImportFilter::GetExtraStreams(int32_t, int32_t kind, intptr_t* out,
                                                           int32_t) {
  if (!out) return E_INVALIDARG;
  out[0] = 0;
  if (kind != kExtraStreamsSound) return E_NOTIMPL;
  if (!file_) return S_OK;
  // Audio first, then MIDI; each list ends at the first index the file does not have.
  for (DWORD type : {streamtypeAUDIO, streamtypeMIDI}) {
    // The limit of 16 is shared by both kinds, so a file with 16 audio streams yields no MIDI.
    for (LONG index = 0; out[0] < kMaxExtraStreams; ++index) {
      PAVISTREAM stream = nullptr;
      if (AVIFileGetStream(file_, &stream, type, index) != 0 || !stream) break;
      out[1 + out[0]] = reinterpret_cast<intptr_t>(stream);
      ++out[0];
    }
  }
  return S_OK;
}

int64_t AviImportFilter::FrameDuration() const {
  if (info_.dwRate == 0) return 0;
  // dwRate / dwScale is frames per second, so the duration is the inverse, truncated: scale 1001
  // and rate 30000 give 33366666 ns. The 64-bit product holds even the largest dwScale.
  return static_cast<int64_t>(info_.dwScale) * kNanosecondsPerSecond / info_.dwRate;
}

// An unsupported bit count still fills the whole record, with BGRA32 as a substitute format, and
// is reported through E_NOTIMPL at the end. Callers have to check the result before relying on the
// format.
HRESULT STDMETHODCALLTYPE AviImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!frames_) return E_FAIL;
  const int32_t format = FormatOfBits(header_.biBitCount);
  out->format = format < 0 ? kBufferBGRA32 : format;
  // Indexed movies are written back as 24-bit ones.
  FillReadSettings(settings_, format >= 0 && format <= kBuffer8Bit ? kBufferBGR24 : out->format);
  FillSetting(settings_, kAviImportRows[0], 0);
  out->firstFrame = static_cast<int32_t>(info_.dwStart);
  out->frameCount = static_cast<int32_t>(info_.dwLength);
  out->layerCount = 1;
  out->flags = 0x11;
  // The signs are dropped because a negative height marks the row order; ReadFrame deals with that
  // order itself.
  out->width = std::abs(header_.biWidth);
  out->height = std::abs(header_.biHeight);
  out->paletteColors = format >= 0 && format <= kBuffer8Bit
                           ? static_cast<int32_t>(std::min(TableColors(header_), 256u))
                           : 0;
  // Truncates to whole dots per inch: 3780 pixels per metre times 0.0254 is 96.01, giving 96.
  out->dpiX = static_cast<int32_t>(header_.biXPelsPerMeter * kMetresPerInch);
  out->dpiY = static_cast<int32_t>(header_.biYPelsPerMeter * kMetresPerInch);
  out->frameDuration = FrameDuration();
  FinishDocumentInfo(out);
  return format < 0 ? E_NOTIMPL : S_OK;
}

HRESULT STDMETHODCALLTYPE AviImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  if (!out) return E_INVALIDARG;
  *out = FrameInfo{};
  if (!frames_ || frame < 0 || static_cast<DWORD>(frame) >= info_.dwLength) return E_FAIL;
  out->duration = FrameDuration();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AviImportFilter::ReadFrame(IProgressSink* sink, int32_t frame,
                                                     int32_t layer, void* buffer,
                                                     int32_t bufferSize, void* palette) {
  if (layer != 0 || !buffer) return E_INVALIDARG;
  if (!frames_ || frame < 0 || static_cast<DWORD>(frame) >= info_.dwLength || bufferSize < 0) {
    return E_FAIL;
  }
  const ProgressReporter progress = ProgressOf(sink);
  if (progress(0.0f) < 0) return E_FAIL;
  // The packed bitmap belongs to the frame decoder and is replaced by the next decoded frame, so
  // everything needed is copied out before returning.
  const auto* packed = static_cast<const uint8_t*>(
      AVIStreamGetFrame(frames_, static_cast<LONG>(info_.dwStart + static_cast<DWORD>(frame))));
  if (!packed) return E_FAIL;
  if (progress(0.7f) < 0) return E_FAIL;
  BITMAPINFOHEADER h;
  // The layout is taken from this frame's own header, not from the one kept by Open, so the
  // offsets below match the data at hand.
  std::memcpy(&h, packed, sizeof(h));
  // The pixels follow the header, its masks and its colour table.
  const uint32_t colors = h.biBitCount <= 8 ? TableColors(h) : h.biClrUsed;
  const size_t masks = h.biCompression == BI_BITFIELDS ? kBitFieldMasks : 0;
  const uint8_t* table = packed + h.biSize + masks;
  // With a 40-byte header, 8 bits and biClrUsed 0, the table starts at byte 40 and the pixels at
  // 40 + 256 * 4 = 1064. Deeper frames may carry a table too, which has to be skipped.
  const uint8_t* pixels = table + size_t{colors} * sizeof(RGBQUAD);
  if (palette && h.biBitCount <= 8) {
    const uint32_t shown = std::min(colors, 256u);
    auto* entries = static_cast<uint8_t*>(palette);
    for (uint32_t i = 0; i < shown; ++i) {
      std::memcpy(entries + 4 * i, table + 4 * i, 3);
      // The fourth byte of an RGBQUAD is reserved, usually 0, so it is replaced by 255 as opaque
      // alpha.
      entries[4 * i + 3] = 255;
    }
  }
  const uint32_t stride = BufferStride(h.biBitCount, static_cast<uint32_t>(std::abs(h.biWidth)));
  const uint32_t rows = static_cast<uint32_t>(std::abs(h.biHeight));
  const size_t frameBytes = size_t{stride} * rows;
  // A buffer smaller than the frame receives as much as fits and the call still succeeds; bytes
  // beyond the frame in a larger one stay untouched.
  const size_t copied = std::min(frameBytes, static_cast<size_t>(bufferSize));
  auto* out = static_cast<uint8_t*>(buffer);
  if (h.biHeight >= 0) {
    std::memcpy(out, pixels, copied);
  } else {
    // Top-down frames: the host's buffers are bottom-up.
    for (uint32_t row = 0; row < rows && size_t{row} * stride < copied; ++row) {
      // Output row 0 takes the last source row. The final row may be partial: with a stride of 16
      // and 40 bytes to copy, the rows receive 16, 16 and 8 bytes.
      const size_t n = std::min<size_t>(stride, copied - size_t{row} * stride);
      std::memcpy(out + size_t{row} * stride, pixels + size_t{rows - 1 - row} * stride, n);
    }
  }
  if (progress(1.0f) < 0) return E_FAIL;
  return S_OK;
}

}  // namespace kelv
