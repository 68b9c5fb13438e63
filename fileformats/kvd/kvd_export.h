// The native document export filter (TALIX.KVDExport): writes every layer of every
// frame losslessly; it has no settings beyond the eight common ones and ignores those.
#pragma once

#include "fileformats/export_filter.h"
#include "fileformats/kvd/record_file.h"

namespace kelv {

class KvdExportFilter : public ExportFilter {
 public:
  KvdExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                  SettingRows rows);

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 private:
  RecordFile file_;
};

}  // namespace kelv
