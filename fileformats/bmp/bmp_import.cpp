// The BMP import filter.
#include "fileformats/bmp/bmp_import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fileformats/bmp/bmp_rle.h"
#include "fileformats/bmp/bmp_settings.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Pixel data is read in chunks of this size, with a progress report after each.
constexpr uint32_t kChunkBytes = 16384;

// Palettes never hold more entries than a palette record (and an 8-bit picture) has;
// a colors-used field beyond that would make the palette copy run past the host's
// palette buffer.
constexpr uint32_t kMaxPaletteColors = 256;

// The fourth byte of a 32-bit pixel is unused in these headers and mostly written as 0.
// When every pixel's is 0 the file holds no alpha, and the picture is opaque; any other
// byte makes the bytes alpha, as the host reads them.
void OpaqueWhenAlphaIsUnused(uint8_t* pixels, size_t bytes) {
  for (size_t at = 3; at < bytes; at += 4) {
    if (pixels[at] != 0) return;
  }
  for (size_t at = 3; at < bytes; at += 4) pixels[at] = 255;
}

int32_t AbsoluteDimension(int32_t value) {
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  return static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX));
}

}  // namespace

HRESULT STDMETHODCALLTYPE BmpImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  file_.Reset(CreateFileA(ansi, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr));
  if (!file_.IsOpen()) return E_FAIL;
  // The size field picks the header's layout; only older, shorter headers are read by
  // it (their palette follows at once, and a 40-byte read would take its first entries
  // for the resolution and colour counts).
  uint8_t headers[kBmpHeadersSize];
  constexpr uint32_t kSizeField = 4;
  if (!file_.ReadExact(headers, kBmpFileHeaderSize + kSizeField)) {
    file_.Close();
    return E_FAIL;
  }
  uint8_t* info = headers + kBmpFileHeaderSize;
  const uint32_t headerSize = uint32_t{info[0]} | (uint32_t{info[1]} << 8) |
                              (uint32_t{info[2]} << 16) | (uint32_t{info[3]} << 24);
  const bool shortHeader = BmpIsShortHeader(headerSize);
  const uint32_t rest = (shortHeader ? headerSize : kBmpInfoHeaderSize) - kSizeField;
  if (!file_.ReadExact(info + kSizeField, rest)) {
    file_.Close();
    return E_FAIL;
  }
  fileHeader_ = ParseBmpFileHeader(headers);
  infoHeader_ = shortHeader ? ParseBmpShortInfoHeader(info, headerSize) : ParseBmpInfoHeader(info);
  // The signature and the header size are not examined; the compression and the plane
  // count decide. Run-length data is always stored bottom-up: a top-down (negative
  // height) file with RLE compression is malformed.
  const bool topDownRunLength =
      BmpTopDown(infoHeader_) && infoHeader_.compression != kBmpUncompressed;
  if (infoHeader_.compression > kBmpRle4 || infoHeader_.planes != 1 || topDownRunLength) {
    file_.Close();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BmpImportFilter::Close() {
  return file_.Close() ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE BmpImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BmpImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!file_.IsOpen()) return E_FAIL;
  int32_t format = BmpBufferFormat(infoHeader_.bitCount);
  if (format < 0) {
    out->format = kBufferBGRA32;
    return E_NOTIMPL;
  }
  FillReadSettings(settings_, format);
  bool runLength = infoHeader_.compression == kBmpRle8 || infoHeader_.compression == kBmpRle4;
  FillSetting(settings_, kBmpImportRows[0], runLength ? 1 : 0);

  out->format = format;
  out->frameCount = 1;
  out->layerCount = 1;
  out->width = AbsoluteDimension(infoHeader_.width);
  out->height = AbsoluteDimension(infoHeader_.height);
  uint32_t colors = infoHeader_.colorsUsed != 0 ? infoHeader_.colorsUsed
                                                : BmpDefaultPaletteColors(infoHeader_.bitCount);
  out->paletteColors = static_cast<int32_t>(std::min(colors, kMaxPaletteColors));
  out->dpiX = BmpDpiFromPixelsPerMetre(infoHeader_.pixelsPerMetreX);
  out->dpiY = BmpDpiFromPixelsPerMetre(infoHeader_.pixelsPerMetreY);
  FinishDocumentInfo(out);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BmpImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  return SinglePictureFrameInfo(out);
}

HRESULT BmpImportFilter::ReadPalette(uint32_t colors, uint8_t* palette) {
  // Entries of 3 bytes are read to the back of the host's 4-byte entries and spread
  // forwards, so no entry is overwritten before it is moved.
  const uint32_t entryBytes = BmpPaletteEntryBytes(infoHeader_);
  uint8_t* read = palette + colors * (4 - entryBytes);
  if (!file_.SeekTo(BmpPaletteOffset(infoHeader_)) || !file_.ReadExact(read, colors * entryBytes)) {
    return E_FAIL;
  }
  for (uint32_t i = 0; i < colors; ++i) {
    std::memmove(palette + i * 4, read + i * entryBytes, 3);
    palette[i * 4 + 3] = 255;
  }
  return S_OK;
}

HRESULT BmpImportFilter::ReadPlain(const DocumentInfo& info, uint8_t* buffer, size_t bytes,
                                   const ProgressReporter& progress) {
  // Where the bytes come from. A bottom-up file holds them as one run from the start of
  // the pixel data. A top-down file stores its top row first, and a buffer's top row is
  // its last, so buffer row b comes from file row height - 1 - b; the rows are read in
  // file order, from the highest buffer row the size reaches (perhaps only in part) down
  // to row 0.
  struct Span {
    uint64_t fileOffset;  // from the start of the pixel data
    size_t destination;
    size_t length;
  };
  const uint64_t stride = static_cast<uint32_t>(info.stride);
  const uint64_t height = static_cast<uint32_t>(info.height);
  const bool topDown = BmpTopDown(infoHeader_) && stride != 0;
  const size_t rows = topDown ? static_cast<size_t>((bytes + stride - 1) / stride) : 0;
  auto span = [&](size_t i) {
    if (!topDown) return Span{0, 0, bytes};
    const size_t row = rows - 1 - i;  // buffer row
    const size_t start = static_cast<size_t>(row * stride);
    return Span{(height - 1 - row) * stride, start,
                static_cast<size_t>(std::min<uint64_t>(stride, bytes - start))};
  };
  const size_t spans = topDown ? rows : 1;

  const size_t chunks = std::max<size_t>(1, (bytes + kChunkBytes - 1) / kChunkBytes);
  size_t done = 0;
  size_t chunk = 0;
  uint64_t position = 0;  // in the pixel data
  for (size_t i = 0; i < spans; ++i) {
    const Span s = span(i);
    if (s.fileOffset != position && !file_.SeekTo(fileHeader_.pixelOffset + s.fileOffset)) {
      return E_FAIL;
    }
    position = s.fileOffset + s.length;
    for (size_t at = 0; at < s.length;) {
      // Chunks are counted over the bytes delivered, whichever rows they fall in.
      const uint32_t want =
          static_cast<uint32_t>(std::min<size_t>(s.length - at, kChunkBytes - done % kChunkBytes));
      if (!file_.ReadExact(buffer + s.destination + at, want)) return E_FAIL;
      at += want;
      done += want;
      if (done % kChunkBytes == 0 || done == bytes) {
        ++chunk;
        HRESULT hr = progress(static_cast<float>(chunk) / static_cast<float>(chunks));
        if (hr < 0) return hr;
      }
    }
  }
  return S_OK;
}

HRESULT BmpImportFilter::ReadRunLength(const DocumentInfo& info, uint8_t* buffer, size_t bytes,
                                       const ProgressReporter& progress) {
  uint32_t length = infoHeader_.imageSize;
  // Data the file cannot hold would come back short anyway: refuse it before
  // allocating room for it.
  int64_t position = file_.Position();
  int64_t size = file_.Size();
  if (position < 0 || size < 0 || int64_t{length} > size - position) return E_FAIL;
  TrackedBuffer<uint8_t> data(std::max<size_t>(length, 1));
  if (!data) return E_OUTOFMEMORY;
  if (!file_.ReadExact(data.get(), length)) return E_FAIL;
  // Pixels the codes skip (deltas, early ends of line) read as index 0, and a low nibble
  // written first into a byte has nothing of the host's to be ORed with.
  std::memset(buffer, 0, bytes);
  RleDestination destination{buffer, bytes, static_cast<uint32_t>(info.stride), info.height};
  return infoHeader_.compression == kBmpRle8
             ? DecodeBmpRle8(data.get(), length, destination, progress)
             : DecodeBmpRle4(data.get(), length, destination, progress);
}

HRESULT STDMETHODCALLTYPE BmpImportFilter::ReadFrame(IProgressSink* sink, int32_t frame,
                                                     int32_t layer, void* buffer,
                                                     int32_t bufferSize, void* palette) {
  if (frame != 0 || layer != 0 || !buffer || bufferSize < 0) return E_INVALIDARG;
  DocumentInfo info;
  HRESULT hr = GetInfo(&info);
  if (FAILED(hr)) return hr;
  if (palette && info.paletteColors != 0) {
    hr = ReadPalette(static_cast<uint32_t>(info.paletteColors), static_cast<uint8_t*>(palette));
    if (FAILED(hr)) return hr;
  }
  if (!file_.SeekTo(fileHeader_.pixelOffset)) return E_FAIL;
  ProgressReporter progress = ProgressOf(sink);
  hr = progress(0.0f);
  if (hr < 0) return hr;
  // Never more than one frame, whatever buffer size the host names.
  uint64_t frameBytes =
      uint64_t{static_cast<uint32_t>(info.stride)} * uint64_t{static_cast<uint32_t>(info.height)};
  size_t bytes =
      static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(bufferSize), frameBytes));
  auto* pixels = static_cast<uint8_t*>(buffer);
  hr = infoHeader_.compression == kBmpUncompressed ? ReadPlain(info, pixels, bytes, progress)
                                                   : ReadRunLength(info, pixels, bytes, progress);
  if (hr != S_OK) return hr;
  if (info.format == kBufferBGRA32) OpaqueWhenAlphaIsUnused(pixels, bytes);
  hr = progress(1.0f);
  return hr < 0 ? hr : S_OK;
}

}  // namespace kelv
