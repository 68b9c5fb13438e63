// The native document import filter.
#include "fileformats/kvd/kvd_import.h"

#include <algorithm>
#include <cstring>

#include "fileformats/kvd/zlib_hooks.h"

namespace kelv {

// Serves a native document from one RecordFile: each query looks up a record by type and index and
// copies its payload into the caller's structure or buffer. Open must come first, since it reads
// the document header record into header_, and that header then supplies GetInfo, the layer bound
// and the pixel record arithmetic. Frame, layer and pixel records are read on demand while the
// file stays open, until Close ends reading.
KvdImportFilter::KvdImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                                 SettingRows rows)
    : ImportFilter(outer, descriptor, rows), file_(&ZlibRecordHooks()) {}

HRESULT STDMETHODCALLTYPE KvdImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kKvdPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  header_ = DocumentHeaderRecord{};
  if (StatusFailed(file_.OpenForReading(ansi)) ||
      StatusFailed(file_.ReadRecord(kDocumentHeaderRecordType, 0, &header_, sizeof(header_)))) {
    // Needed when the file opened but its header record could not be read; header_ is cleared
    // again because a partial read may have changed it.
    file_.Finish();
    header_ = DocumentHeaderRecord{};
    return E_FAIL;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::Close() {
  file_.Finish();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  *out = (header_.flags & 0x01) != 0 ? 2 : 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (file_.mode() != RecordFile::kReading) return E_FAIL;
  out->format = header_.format;
  out->frameCount = header_.frameCount;
  out->layerCount = header_.layerCount;
  out->width = header_.width;
  out->height = header_.height;
  out->stride = header_.stride;
  out->dpiX = header_.dpiX;
  out->dpiY = header_.dpiY;
  // The halves are widened before the shift: high 1 and low 705032704 give 5000000000 ns, five
  // seconds.
  out->frameDuration =
      static_cast<int64_t>((uint64_t{header_.durationHigh} << 32) | header_.durationLow);
  out->flags = header_.flags;
  FillReadSettings(settings_, header_.format);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  if (!out) return E_INVALIDARG;
  FrameRecord record{};
  if (StatusFailed(file_.ReadRecord(kFrameRecordType, frame, &record, sizeof(record)))) {
    return E_FAIL;
  }
  // Cleared only after the record was read, so a failed call leaves the caller's structure as it
  // was.
  std::memset(out, 0, sizeof(*out));
  // The export stores whole milliseconds, so 40 becomes 40000000 ns. The unsigned step keeps a
  // stored value with its top bit set positive.
  out->duration = int64_t{static_cast<uint32_t>(record.durationMs)} * 1000000;
  for (int i = 0; i < kFrameNameChars && record.name[i] != 0; ++i) out->name[i] = record.name[i];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::GetLayerInfo(int32_t layer, LayerInfo* out) {
  // After a failed Open the layer count is 0, so this refuses every index.
  if (!out || layer < 0 || layer >= header_.layerCount) return E_FAIL;
  ImportFilter::GetLayerInfo(layer, out);
  LayerRecord record{};
  if (StatusFailed(file_.ReadRecord(kLayerRecordType, layer, &record, sizeof(record)))) {
    return E_FAIL;
  }
  *out = record;
  out->name[39] = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE KvdImportFilter::ReadFrame(IProgressSink* sink, int32_t frame,
                                                     int32_t layer, void* buffer,
                                                     int32_t bufferSize, void* palette) {
  if (!buffer) return E_INVALIDARG;
  // Pixel records are numbered in the order the export writes them, layers within frames: with 3
  // layers, frame 2, layer 1 is record 7.
  const int64_t index = int64_t{frame} * header_.layerCount + layer;
  const uint64_t frameBytes =
      header_.stride > 0 && header_.height > 0
          ? uint64_t{static_cast<uint32_t>(header_.stride)} * static_cast<uint32_t>(header_.height)
          : 0;
  // Neither the caller's buffer nor the frame size told by the header is exceeded; a negative
  // bufferSize counts as 0.
  const uint64_t maximum =
      std::min<uint64_t>(bufferSize > 0 ? static_cast<uint64_t>(bufferSize) : 0, frameBytes);
  // Both signs are tested because a negative layer could still give a valid index: with 3 layers,
  // frame 1, layer -1 would be record 2.
  if (frame < 0 || layer < 0 ||
      StatusFailed(file_.ReadRecord(kPixelRecordType, index, buffer, maximum))) {
    return E_FAIL;
  }
  HRESULT hr = ProgressOf(sink)(1.0f);
  return hr < 0 ? hr : S_OK;
}

}  // namespace kelv
