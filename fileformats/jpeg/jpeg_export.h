// The JPEG export filter (TALIX.JPGExport): writes frame 0 as a 3-component JFIF file,
// sequential or progressive, at the Quality setting.
#pragma once

#include "fileformats/export_filter.h"
#include "fileformats/file_handle.h"
#include "fileformats/jpeg/jpeg_library.h"

namespace kelv {

class JpegExportFilter : public ExportFilter {
 public:
  using ExportFilter::ExportFilter;

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 protected:
  // Page 103: the Quality slider with its value label, and radio buttons "Sequential"
  // and "Progressive" for Progressive.
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  // Library work; called only after the error manager's jump point is set.
  void CreateCompressor();
  HRESULT CompressRows(uint8_t* pixels, uint32_t stride, int32_t width, int32_t height,
                       const ProgressReporter& progress);
  void DestroyCompressor();

  StdioFile file_;
  jpeg_compress_struct compressor_{};
  JpegErrorManager error_{};
  bool compressorLive_ = false;
};

}  // namespace kelv
