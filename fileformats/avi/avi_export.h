// The AVI export filter (TALIX.AVIExport): the document as a video stream of its own,
// saved with the compressor the host chose, with the source movie's audio and MIDI
// streams unless page 150 asks for video only.
#pragma once

#include "fileformats/avi/avi_import.h"
#include "fileformats/export_filter.h"
#include "win32/vfw.h"

namespace kelv {

class AviExportFilter : public ExportFilter {
 public:
  AviExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                  SettingRows rows);
  ~AviExportFilter();

  HRESULT STDMETHODCALLTYPE Open(IDocumentSource* document, LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Write(IDocumentSource* document) override;

 protected:
  // Page 150: check box "Save video streams only".
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  void ReleaseStreams();

  char path_[kKvdPathBytes] = {};
  BITMAPINFOHEADER header_{};
  int count_ = 0;
  PAVISTREAM streams_[kExtraStreamSlots] = {};
  AVICOMPRESSOPTIONS* options_[kExtraStreamSlots] = {};
  AVICOMPRESSOPTIONS optionRecords_[kExtraStreamSlots] = {};
};

}  // namespace kelv
