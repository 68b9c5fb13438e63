// The native document import filter (TALIX.KVDImport): every layer of every frame as
// 32-bit pixels, with frame names and durations and layer properties.
#pragma once

#include "fileformats/import_filter.h"
#include "fileformats/kvd/kvd_records.h"
#include "fileformats/kvd/record_file.h"

namespace kelv {

class KvdImportFilter : public ImportFilter {
 public:
  KvdImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                  SettingRows rows);

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override;
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t bufferSize, void* palette) override;

 private:
  RecordFile file_;
  DocumentHeaderRecord header_{};
};

}  // namespace kelv
