// The BMP import filter.
#include "fileformats/bmp/bmp_import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fileformats/bmp/bmp_rle.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Pixel data is read in chunks of this size, with a progress report after each.
constexpr uint32_t kChunkBytes = 16384;

// Palettes never hold more entries than a palette record (and an 8-bit picture) has;
// a colors-used field beyond that would make the palette copy run past the host's
// palette buffer.
constexpr uint32_t kMaxPaletteColors = 256;

int32_t AbsoluteDimension(int32_t value) {
  int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  return static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX));
}

}  // namespace

HRESULT BmpImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  file_.Reset(CreateFileA(ansi, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr));
  if (!file_.IsOpen()) return E_FAIL;
  uint8_t headers[kBmpHeadersSize];
  if (!file_.ReadExact(headers, kBmpFileHeaderSize) ||
      !file_.ReadExact(headers + kBmpFileHeaderSize, kBmpInfoHeaderSize)) {
    file_.Close();
    return E_FAIL;
  }
  fileHeader_ = ParseBmpFileHeader(headers);
  infoHeader_ = ParseBmpInfoHeader(headers + kBmpFileHeaderSize);
  // The signature and the header size are not examined; the compression and the plane
  // count decide.
  if (infoHeader_.compression > kBmpRle4 || infoHeader_.planes != 1) {
    file_.Close();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT BmpImportFilter::Close() {
  return file_.Close() ? S_OK : E_FAIL;
}

HRESULT BmpImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 1;
  return S_OK;
}

HRESULT BmpImportFilter::GetInfo(DocumentInfo* out) {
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
  FillIntegerSetting(settings_[kCompression], runLength ? 1 : 0);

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

HRESULT BmpImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  return SinglePictureFrameInfo(out);
}

HRESULT BmpImportFilter::ReadPalette(uint32_t colors, uint8_t* palette) {
  uint32_t bytes = colors * 4;
  if (!file_.SeekTo(BmpPaletteOffset(infoHeader_)) || !file_.ReadExact(palette, bytes)) {
    return E_FAIL;
  }
  for (uint32_t i = 0; i < colors; ++i) palette[i * 4 + 3] = 255;
  return S_OK;
}

HRESULT BmpImportFilter::ReadPlain(uint8_t* buffer, size_t bytes,
                                   const ProgressReporter& progress) {
  size_t chunks = std::max<size_t>(1, (bytes + kChunkBytes - 1) / kChunkBytes);
  size_t done = 0;
  for (size_t k = 1; done < bytes; ++k) {
    uint32_t want = static_cast<uint32_t>(std::min<size_t>(kChunkBytes, bytes - done));
    if (!file_.ReadExact(buffer + done, want)) return E_FAIL;
    done += want;
    HRESULT hr = progress(static_cast<float>(k) / static_cast<float>(chunks));
    if (hr < 0) return hr;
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

HRESULT BmpImportFilter::ReadFrame(IProgressSink* sink, int32_t frame, int32_t layer, void* buffer,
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
  hr = infoHeader_.compression == kBmpUncompressed ? ReadPlain(pixels, bytes, progress)
                                                   : ReadRunLength(info, pixels, bytes, progress);
  if (hr != S_OK) return hr;
  hr = progress(1.0f);
  return hr < 0 ? hr : S_OK;
}

}  // namespace kelv
