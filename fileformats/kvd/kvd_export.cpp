// The native document export filter.
#include "fileformats/kvd/kvd_export.h"

#include <cstring>

#include "fileformats/kvd/kvd_records.h"
#include "fileformats/kvd/zlib_hooks.h"
#include "server/tracked_allocator.h"

namespace kelv {

KvdExportFilter::KvdExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                                 SettingRows rows)
    : ExportFilter(outer, descriptor, rows), file_(&ZlibRecordHooks()) {}

HRESULT STDMETHODCALLTYPE KvdExportFilter::Open(IDocumentSource* document, LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kKvdPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  return StatusFailed(file_.Create(ansi)) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE KvdExportFilter::Close() {
  // The directory and the final header are written here; without them the file cannot
  // be read back, so a failure to write them (or to close the file) fails the export.
  return StatusFailed(file_.Finish()) ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE KvdExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  DocumentInfo info{};
  HRESULT hr = document->GetInfo(&info);
  if (FAILED(hr)) return hr;
  if (info.width < 0 || info.height < 0 || info.frameCount < 0 || info.layerCount < 0) {
    return E_FAIL;
  }
  const uint64_t stride = uint64_t{static_cast<uint32_t>(info.width)} * 4;
  const size_t frameBytes = FrameBytes(static_cast<uint32_t>(stride), info.height);
  if (stride > INT32_MAX || (frameBytes == 0 && stride != 0 && info.height != 0)) return E_FAIL;

  DocumentHeaderRecord header{
      kBufferBGRA32,
      info.frameCount,
      info.layerCount,
      info.width,
      info.height,
      static_cast<int32_t>(stride),
      info.dpiX,
      info.dpiY,
      static_cast<uint32_t>(static_cast<uint64_t>(info.frameDuration)),
      static_cast<uint32_t>(static_cast<uint64_t>(info.frameDuration) >> 32),
      info.flags};
  TrackedBuffer<uint8_t> pixels(frameBytes > 0 ? frameBytes : 1);
  if (!pixels) return E_FAIL;
  if (StatusFailed(file_.WriteRecord(kDocumentHeaderRecordType, &header, sizeof(header)))) {
    return E_FAIL;
  }

  for (int32_t j = 0; j < info.layerCount; ++j) {
    LayerInfo layer{};
    hr = document->GetLayerInfo(j, &layer);
    if (hr < 0) return hr;
    layer.name[39] = 0;
    if (StatusFailed(file_.WriteRecord(kLayerRecordType, &layer, sizeof(layer)))) return E_FAIL;
  }

  const ProgressReporter progress = ProgressOf(document);
  const double total = double{static_cast<double>(info.frameCount)} * info.layerCount;
  for (int32_t i = 0; i < info.frameCount; ++i) {
    FrameInfo frameInfo{};
    document->GetFrameInfo(i, &frameInfo);
    FrameRecord frame{};
    frame.durationMs = static_cast<int32_t>(static_cast<uint64_t>(frameInfo.duration / 1000000));
    for (int c = 0; c < kFrameNameChars - 1 && frameInfo.name[c] != 0; ++c) {
      frame.name[c] = frameInfo.name[c];
    }
    if (StatusFailed(file_.WriteRecord(kFrameRecordType, &frame, sizeof(frame)))) return E_FAIL;

    for (int32_t j = 0; j < info.layerCount; ++j) {
      // Cleared for every layer, so that nothing of the previous one shows where a render
      // leaves pixels untouched. A render that fails ends the export: its layer would go
      // into the file empty behind a success.
      std::memset(pixels.get(), 0, frameBytes);
      RenderRequest render{
          kBufferBGRA32,     i, j, pixels.get(), static_cast<int32_t>(frameBytes), 0, 0.0,
          kTransparencyAlpha};
      hr = document->Render(&render, nullptr);
      if (FAILED(hr)) return hr;
      hr = progress(
          static_cast<float>((double{static_cast<double>(info.layerCount)} * i + j) / total));
      if (hr < 0) return hr;
      if (StatusFailed(file_.WriteRecord(kPixelRecordType, pixels.get(),
                                         static_cast<int32_t>(frameBytes)))) {
        return E_FAIL;
      }
    }
  }
  hr = progress(1.0f);
  return hr < 0 ? hr : S_OK;
}

}  // namespace kelv
