// The PNG import filter (TALIX.PNGImport): every PNG color type and depth the format
// has, delivered as indexed (1, 4, 8 bits), 24-bit, 32-bit or 64-bit pixels, with the
// file's gamma applied unless the host asks not to and tRNS transparency as alpha.
#pragma once

#include "fileformats/file_handle.h"
#include "fileformats/import_filter.h"
#include "fileformats/png/png_library.h"

namespace kelv {

// Bit 0 of the progress sink's options word: do not apply the file's gamma.
constexpr int32_t kImportIgnoreGamma = 0x1;

class PngImportFilter : public ImportFilter {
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
  // Library work after the jump point is set.
  HRESULT DecodeImage(const DocumentInfo& info, int32_t options, uint8_t* buffer, uint8_t* palette,
                      const ProgressReporter& progress);
  void ReleaseLibrary();

  StdioFile file_;
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  png_infop end_ = nullptr;
};

}  // namespace kelv
