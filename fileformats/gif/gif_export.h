// The GIF export filter (TALIX.GIFExport): single pictures as GIF87a or GIF89a, and
// animations as GIF89a with NETSCAPE2.0 looping, each frame reduced to its changed
// rectangle over the disposal that compresses best.
#pragma once

#include "fileformats/export_filter.h"
#include "fileformats/file_handle.h"

namespace kelv {

class GifExportFilter : public ExportFilter {
 public:
  GifExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                  SettingRows rows);

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 protected:
  // Page 104: version, interlacing, looping and the Netscape compatibility.
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  HRESULT WriteGif87a(IDocumentSource* document, const DocumentInfo& info);
  HRESULT WriteGif89a(IDocumentSource* document, const DocumentInfo& info);
  bool Put(const void* data, uint32_t size);

  FileHandle file_;
};

}  // namespace kelv
