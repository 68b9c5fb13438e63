// The GIF import filter (TALIX.GIFImport): GIF87a and GIF89a files, animations included,
// delivered as fully composed frames: 8-bit indexed when one table serves every image,
// else 32-bit pixels.
#pragma once

#include "fileformats/gif/gif_composer.h"
#include "fileformats/gif/gif_stream.h"
#include "fileformats/import_filter.h"

namespace kelv {

class GifImportFilter : public ImportFilter {
 public:
  GifImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                  SettingRows rows);
  ~GifImportFilter();

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t bufferSize, void* palette) override;

 private:
  void ReleaseFile();

  uint8_t* bytes_ = nullptr;  // tracked: the whole file
  size_t size_ = 0;
  GifStream stream_;
  GifComposer composer_;
  bool open_ = false;
};

}  // namespace kelv
