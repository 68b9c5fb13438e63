// The BMP import filter (TALIX.BMPImport): uncompressed, RLE8 and RLE4 bitmaps of 1, 4,
// 8, 16, 24 and 32 bits per pixel, one picture of one layer. Uncompressed files may be
// stored top-down (negative height); they are delivered bottom-up like every buffer.
#pragma once

#include "fileformats/bmp/bmp_headers.h"
#include "fileformats/file_handle.h"
#include "fileformats/import_filter.h"

namespace kelv {

class BmpImportFilter : public ImportFilter {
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
  HRESULT ReadPalette(uint32_t colors, uint8_t* palette);
  HRESULT ReadPlain(const DocumentInfo& info, uint8_t* buffer, size_t bytes,
                    const ProgressReporter& progress);
  HRESULT ReadRunLength(const DocumentInfo& info, uint8_t* buffer, size_t bytes,
                        const ProgressReporter& progress);

  FileHandle file_;
  BmpFileHeader fileHeader_;
  BmpInfoHeader infoHeader_;
};

}  // namespace kelv
