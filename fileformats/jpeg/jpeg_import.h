// The JPEG import filter (TALIX.JPGImport): baseline and progressive files of one
// (gray, BufferFormat 4) or three (color, BufferFormat 7) components.
#pragma once

#include "fileformats/file_handle.h"
#include "fileformats/import_filter.h"
#include "fileformats/jpeg/jpeg_library.h"

namespace kelv {

class JpegImportFilter : public ImportFilter {
 public:
  using ImportFilter::ImportFilter;

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t bufferSize, void* palette) override;

 private:
  // Library work; called only after the error manager's jump point is set, by the
  // filter call that set it. A library failure does not return here.
  void StartDecompression();
  HRESULT DecodeRows(uint8_t* buffer, uint32_t stride, const ProgressReporter& progress);
  void DestroyDecompressor();

  StdioFile file_;
  jpeg_decompress_struct decompressor_{};
  JpegErrorManager error_{};
  bool decompressorLive_ = false;
  // Output dimensions learnt when the file was opened.
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t components_ = 0;
  // The quality the file's tables tell (0: not known) and its encoding process.
  int32_t fileQuality_ = 0;
  bool progressive_ = false;
};

}  // namespace kelv
