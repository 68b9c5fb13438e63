// The PSD import filter.
#include "fileformats/psd/psd_import.h"

#include <cstring>

#include "fileformats/psd/psd_pixels.h"

namespace kelv {
namespace {

// Buffer formats by colour mode at depth 8 and 16; 0 where the filter delivers nothing.
// Bitmap documents are one bit deep, which no reader here takes.
int32_t FormatOf(const psd::Header& h) {
  const bool eight = h.depth == 8;
  // A negative value means refused, and GetInfo turns it into E_NOTIMPL before it fills in a size.
  if (!eight && h.depth != 16) return -1;
  switch (h.mode) {
    case psd::kModeGrayscale:
    case psd::kModeRgb:
    case psd::kModeCmyk:
      // Grayscale shares the four-sample formats because its one plane is copied into blue, green
      // and red, and alpha needs a place as well.
      return eight ? kBufferBGRA32 : kBufferBGRA64;
    case psd::kModeIndexed:
      return eight ? kBuffer8Bit : -1;
    default:
      return -1;
  }
}

// A cancelled read and a failed one both come out as E_FAIL, so the caller cannot tell them apart
// from the result.
HRESULT ToResult(psd::PixelStatus status) {
  switch (status) {
    case psd::PixelStatus::kOk:
      return S_OK;
    case psd::PixelStatus::kUnsupported:
      return E_NOTIMPL;
    case psd::PixelStatus::kReadError:
    case psd::PixelStatus::kCancelled:
      break;
  }
  return E_FAIL;
}

}  // namespace

uint64_t PsdFileSource::Size() const {
  const int64_t size = file_.Size();
  // The interface has no way to report an error, so a failed size reads as an empty file and the
  // flag, which Open and ReadFrame check, records what happened.
  if (size < 0) failed_ = true;
  return size < 0 ? 0 : static_cast<uint64_t>(size);
}

bool PsdFileSource::ReadAt(uint64_t offset, void* data, size_t size) {
  if (size > UINT32_MAX) return false;
  if (file_.SeekTo(offset) && file_.ReadExact(data, static_cast<uint32_t>(size))) return true;
  // A refused read counts as a failure of the file only when the whole range lies inside it. In a
  // file of 100 bytes, 10 bytes at offset 90 set the flag, while 20 bytes there merely run past
  // the end. Testing offset first keeps the subtraction from wrapping.
  const int64_t end = file_.Size();
  if (end < 0 ||
      (offset <= static_cast<uint64_t>(end) && size <= static_cast<uint64_t>(end) - offset)) {
    failed_ = true;
  }
  return false;
}

bool PsdImportFilter::Layered() const {
  return !document_.layers.empty() && document_.header.mode != psd::kModeIndexed;
}

HRESULT PsdImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  file_.Reset(CreateFileA(ansi, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_.IsOpen()) return E_FAIL;
  source_.Reset();
  // ReadDocument can return kOk after refused reads, having cut the structure short, so the flag
  // is checked too. Reset has to come first, or a failure from an earlier file would reject this
  // one.
  if (psd::ReadDocument(source_, document_) != psd::Status::kOk || source_.failed()) {
    file_.Close();
    document_ = psd::Document{};
    return E_FAIL;
  }
  return S_OK;
}

HRESULT PsdImportFilter::Close() {
  file_.Close();
  document_ = psd::Document{};
  return S_OK;
}

HRESULT PsdImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = 1;
  return S_OK;
}

HRESULT PsdImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!file_.IsOpen()) return E_FAIL;
  const psd::Header& h = document_.header;
  const int32_t format = FormatOf(h);
  if (format < 0) return E_NOTIMPL;
  out->format = format;
  out->frameCount = 1;
  out->layerCount = Layered() ? static_cast<int32_t>(document_.layers.size()) : 1;
  out->width = static_cast<int32_t>(h.width);
  out->height = static_cast<int32_t>(h.height);
  // 256 at depth 8 and 65,536 at depth 16, in every mode; the format, not this count, tells an
  // indexed document apart.
  out->paletteColors = 1 << h.depth;
  out->dpiX = kDefaultDpi;
  out->dpiY = kDefaultDpi;
  FinishDocumentInfo(out);
  // Set after FinishDocumentInfo, so these two values stand whatever it stored there.
  out->physicalWidth = PhysicalSizeAt75(out->width);
  out->physicalHeight = PhysicalSizeAt75(out->height);
  return S_OK;
}

HRESULT PsdImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  if (!out) return E_INVALIDARG;
  out->duration = kSinglePictureDuration;
  return S_OK;
}

HRESULT PsdImportFilter::GetLayerInfo(int32_t layer, LayerInfo* out) {
  const HRESULT defaults = ImportFilter::GetLayerInfo(layer, out);
  if (!out || !Layered() || layer < 0 || static_cast<size_t>(layer) >= document_.layers.size()) {
    return defaults;
  }
  // The name is the one thing of a layer record the record has room for.
  const std::u16string name = document_.layers[static_cast<size_t>(layer)].DisplayName();
  // At most 39 units are copied and no terminator is written, so the end of the name rests on what
  // the base call left in the record.
  const size_t length = std::min<size_t>(name.size(), 39);
  std::memcpy(out->name, name.data(), length * sizeof(WCHAR));
  return S_OK;
}

HRESULT PsdImportFilter::ReadFrame(IProgressSink* sink, int32_t frame, int32_t layer, void* buffer,
                                   int32_t bufferSize, void* palette) {
  if (!buffer) return E_INVALIDARG;
  DocumentInfo info;
  HRESULT hr = GetInfo(&info);
  if (FAILED(hr)) return hr;
  if (frame != 0) return E_FAIL;
  if (layer < 0) return E_INVALIDARG;
  // The size comes from the same GetInfo the host sees. The sign of bufferSize is tested before
  // the cast, since -1 would turn into a huge size and pass.
  const size_t bytes = FrameBytes(static_cast<uint32_t>(info.stride), info.height);
  if (bytes == 0 || bufferSize < 0 || static_cast<size_t>(bufferSize) < bytes) return E_INVALIDARG;

  source_.Reset();
  if (palette && document_.header.mode == psd::kModeIndexed) {
    uint8_t planes[psd::kPaletteBytes];
    if (!psd::ReadPalette(source_, document_, planes)) return E_FAIL;
    uint8_t* entries = static_cast<uint8_t*>(palette);
    for (int i = 0; i < 256; ++i) {
      // The file stores three planes of 256 bytes, the host takes blue, green, red and a fourth
      // byte per entry: entry 5 is built from planes[517], planes[261] and planes[5].
      entries[4 * i + 0] = planes[512 + i];
      entries[4 * i + 1] = planes[256 + i];
      entries[4 * i + 2] = planes[i];
      entries[4 * i + 3] = 255;
    }
  }

  // The canvas is given the bytes the picture needs, not bufferSize, so any surplus at the end of
  // the host's buffer stays untouched.
  const psd::Canvas canvas{static_cast<uint8_t*>(buffer), bytes, static_cast<uint32_t>(info.width),
                           static_cast<uint32_t>(info.height), static_cast<uint32_t>(info.stride)};
  const ProgressReporter progress = ProgressOf(sink);
  const psd::PixelStatus status =
      Layered() ? psd::ReadLayerPixels(source_, document_, layer, canvas, progress)
                : psd::ReadMergedPixels(source_, document_, canvas, progress);
  return source_.failed() ? E_FAIL : ToResult(status);
}

}  // namespace kelv
