// The PNG export filter (TALIX.PNGExport): palette, RGB and RGBA files with the best
// zlib compression, optional Adam7 interlacing and a pHYs chunk.
#pragma once

#include "fileformats/export_filter.h"
#include "fileformats/file_handle.h"
#include "fileformats/png/png_library.h"

namespace kelv {

struct PngBands;

class PngExportFilter : public ExportFilter {
 public:
  using ExportFilter::ExportFilter;

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 protected:
  // Page 149: radio buttons "Non-interlaced" and "Interlaced" for Interlace.
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  // Library work after the jump point is set.
  HRESULT EncodeImage(IDocumentSource* document);
  // The image data of a large non-interlaced picture, compressed in bands on every core,
  // and the end of the file.
  HRESULT WriteBandedImageData(const PngBands& bands, uint32_t stride, bool indexed, bool wide,
                               const ProgressReporter& progress);
  void DestroyWriter();
  void ReleasePixels();

  StdioFile file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  uint8_t* pixels_ = nullptr;  // tracked; lives through one Write
};

}  // namespace kelv
