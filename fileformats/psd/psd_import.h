// The PSD import filter (TALIX.PSDImport): grayscale, indexed, RGB and CMYK documents at
// 8 or 16 bits per channel, one layer per layer record on a canvas of the document's
// size, or the merged image when the file has no layer records.
#pragma once

#include "fileformats/file_handle.h"
#include "fileformats/import_filter.h"
#include "fileformats/psd/psd_document.h"

namespace kelv {

// The filter's file as the reading code sees it.
class PsdFileSource final : public psd::Source {
 public:
  explicit PsdFileSource(const FileHandle& file) : file_(file) {}
  uint64_t Size() const override;
  bool ReadAt(uint64_t offset, void* data, size_t size) override;
  // Whether a read within the file, or its size, failed since the last Reset: the
  // reading code takes a refused read for a damaged file and carries on, which for a
  // failing file would deliver a different document.
  bool failed() const { return failed_; }
  void Reset() { failed_ = false; }

 private:
  const FileHandle& file_;
  mutable bool failed_ = false;
};

class PsdImportFilter : public ImportFilter {
 public:
  using ImportFilter::ImportFilter;

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override;
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t bufferSize, void* palette) override;

 private:
  // Layers are delivered one by one; indexed documents keep their merged image, since
  // layers come as colour pixels and the document is one byte per pixel.
  bool Layered() const;

  FileHandle file_;
  PsdFileSource source_{file_};
  psd::Document document_;
};

}  // namespace kelv
