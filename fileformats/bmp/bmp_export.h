// The BMP export filter (TALIX.BMPExport): writes frame 0 of the document as an
// uncompressed bitmap, or run-length encoded for 4-bit and 8-bit pictures.
#pragma once

#include "fileformats/export_filter.h"
#include "fileformats/file_handle.h"

namespace kelv {

class BmpExportFilter : public ExportFilter {
 public:
  using ExportFilter::ExportFilter;

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 protected:
  // Page 145: radio buttons "RGB" and "RLE (4 bit/8-bit only)" for Compression.
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  HRESULT WriteChunks(const uint8_t* data, size_t length, bool compressed,
                      const ProgressReporter& progress);

  FileHandle file_;
};

}  // namespace kelv
