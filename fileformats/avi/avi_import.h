// The AVI import filter (TALIX.AVIImport): the first video stream of a movie, decoded
// frame by frame into device-independent bitmaps, and the file's audio and MIDI streams
// for the host to write again.
#pragma once

#include "fileformats/import_filter.h"
#include "win32/vfw.h"

namespace kelv {

// Slots GetExtraStreams fills: the count, then at most 16 streams.
constexpr int32_t kMaxExtraStreams = 16;
constexpr int32_t kExtraStreamSlots = kMaxExtraStreams + 1;
// The kind of extra streams the host asks for: audio and MIDI.
constexpr int32_t kExtraStreamsSound = 1;

class AviImportFilter : public ImportFilter {
 public:
  AviImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                  SettingRows rows);
  ~AviImportFilter();

  HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE GetDocumentClass(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t reserved, int32_t kind, intptr_t* out,
                                            int32_t reserved2) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE ReadFrame(IProgressSink* progress, int32_t frame, int32_t layer,
                                      void* buffer, int32_t bufferSize, void* palette) override;

 private:
  void ReleaseMovie();
  int64_t FrameDuration() const;

  PAVIFILE file_ = nullptr;
  PAVISTREAM video_ = nullptr;
  AVISTREAMINFOA info_{};
  PGETFRAME frames_ = nullptr;
  BITMAPINFOHEADER header_{};  // of decompressed frame 0
};

}  // namespace kelv
