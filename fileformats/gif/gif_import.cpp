// The GIF import filter.
#include "fileformats/gif/gif_import.h"

#include <algorithm>
#include <cstring>

#include "fileformats/file_handle.h"
#include "fileformats/gif/gif_settings.h"
#include "server/settings_array.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// A frame's delay field counts hundredths of a second.
constexpr int64_t kNanosecondsPerDelayUnit = 10000000;

}  // namespace

GifImportFilter::GifImportFilter(IUnknown* outer, const FileFilterDescriptor::Import& descriptor,
                                 SettingRows rows)
    : ImportFilter(outer, descriptor, rows) {}

GifImportFilter::~GifImportFilter() {
  ReleaseFile();
}

// Detaches the stream and the composer before the bytes they work on are freed. Resetting `bytes_`
// keeps a second call, such as Close followed by the destructor, from freeing the same memory
// twice.
void GifImportFilter::ReleaseFile() {
  open_ = false;
  stream_.Parse(nullptr, 0);
  composer_.Attach(nullptr);
  TrackedFree(bytes_);
  bytes_ = nullptr;
  size_ = 0;
}

HRESULT GifImportFilter::Open(LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  // A path rejected above leaves the previously opened file in place; from here on, a failure
  // leaves the filter closed.
  ReleaseFile();
  // The file is read whole: the frames are composed from it again and again.
  FileHandle file(CreateFileA(ansi, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsOpen()) return E_FAIL;
  const int64_t size = file.Size();
  // Empty files are refused, and the upper limit keeps the size within the 32-bit count that
  // ReadExact is given.
  if (size <= 0 || size > 0x7FFFFFFF) return E_FAIL;
  bytes_ = static_cast<uint8_t*>(TrackedAlloc(static_cast<size_t>(size)));
  if (!bytes_) return E_FAIL;
  size_ = static_cast<size_t>(size);
  // Parsing starts only after the whole file has been read, since the || stops at a failed read.
  if (!file.ReadExact(bytes_, static_cast<uint32_t>(size)) ||
      stream_.Parse(bytes_, size_) != GifStatus::kOk) {
    ReleaseFile();
    return E_FAIL;
  }
  // `open_` is set last, so the query methods refuse to work until parsing has succeeded and the
  // composer has its stream.
  composer_.Attach(&stream_);
  open_ = true;
  return S_OK;
}

HRESULT GifImportFilter::Close() {
  ReleaseFile();
  return S_OK;
}

// A loop extension is enough for class 2, even when the file holds a single image.
HRESULT GifImportFilter::GetDocumentClass(int32_t* out) {
  if (!out) return E_INVALIDARG;
  if (!open_) return E_FAIL;
  *out = stream_.hasLoopExtension() || stream_.imageCount() > 1 ? 2 : 1;
  return S_OK;
}

HRESULT GifImportFilter::GetInfo(DocumentInfo* out) {
  if (!out) return E_INVALIDARG;
  StartDocumentInfo(out);
  if (!open_ || composer_.frameBytes() == 0) return E_FAIL;
  const int32_t format = composer_.indexed() ? kBuffer8Bit : kBufferBGRA32;

  // The file's options, in the layout of the export filter: a file read can be written
  // again the way it was.
  FillReadSettings(settings_, kBuffer8Bit);
  // The reported count is the largest single table, not a sum: a global table of 16 with local
  // ones of 64 and 32 gives 64.
  uint32_t colors = stream_.globalEntries();
  bool local = false;
  for (uint32_t i = 0; i < stream_.imageCount(); ++i) {
    colors = std::max(colors, stream_.image(i).localEntries());
    local = local || stream_.image(i).localTable != 0;
  }
  FillSetting(settings_, kReadCommonRows[kSettingColorCount], colors);
  FillSetting(settings_, kReadCommonRows[kSettingLocalPalettes], local ? 1 : 0);
  FillSetting(settings_, kReadCommonRows[kSettingRenderOption], 0);
  // The import rows begin at kGifVersion, so the setting's number is shifted down to index them.
  auto fill = [this](GifSetting setting, double value) {
    FillSetting(settings_, kGifImportRows[setting - kGifVersion], value);
  };
  fill(kGifVersion, stream_.is89a() ? 1 : 0);
  fill(kGifInterlace, stream_.image(0).interlaced() ? 1 : 0);
  // A loop count of 0 means endless and is stored as loop forever 1 with play count 1; a count of
  // 3 is stored as 0 and 3.
  fill(kGifLoopForever, stream_.loopCount() == 0 ? 1 : 0);
  fill(kGifPlayCount, std::max<uint32_t>(stream_.loopCount(), 1));
  fill(kGifNetscapeCompatible, 1);

  out->format = format;
  out->frameCount = static_cast<int32_t>(stream_.imageCount());
  out->layerCount = 1;
  out->width = static_cast<int32_t>(stream_.screenWidth());
  out->height = static_cast<int32_t>(stream_.screenHeight());
  // Indexed files report 256 whatever their tables hold, matching the full palette that ReadFrame
  // copies out.
  out->paletteColors = composer_.indexed() ? 256 : 0;
  out->flags = stream_.imageCount() > 1 ? 0x01 : 0;
  FinishDocumentInfo(out);
  // Assigned after FinishDocumentInfo, so these sizes stand whatever that call stores.
  out->physicalWidth = PhysicalSizeAt75(out->width);
  out->physicalHeight = PhysicalSizeAt75(out->height);
  return S_OK;
}

HRESULT GifImportFilter::GetFrameInfo(int32_t frame, FrameInfo* out) {
  if (!out) return E_INVALIDARG;
  *out = FrameInfo{};
  // `out` has been reset by now, so a bad frame number leaves default values in it.
  if (!open_ || frame < 0 || static_cast<uint32_t>(frame) >= stream_.imageCount()) return E_FAIL;
  const GifImageRecord& image = stream_.image(static_cast<uint32_t>(frame));
  // A delay of 10 becomes 100,000,000 ns, a tenth of a second; an image without a control
  // extension gets 0.
  out->duration = image.hasControl ? image.delay * kNanosecondsPerDelayUnit : 0;
  return S_OK;
}

HRESULT GifImportFilter::ReadFrame(IProgressSink* sink, int32_t frame, int32_t layer, void* buffer,
                                   int32_t bufferSize, void* palette) {
  if (layer != 0 || !buffer) return E_INVALIDARG;
  if (!open_ || frame < 0 || static_cast<uint32_t>(frame) >= stream_.imageCount()) return E_FAIL;
  const size_t bytes = composer_.frameBytes();
  // The sign is tested before the cast, because -1 as size_t would pass for a huge buffer.
  if (bytes == 0 || bufferSize < 0 || static_cast<size_t>(bufferSize) < bytes) return E_INVALIDARG;
  // The caller's palette must have room for 256 entries of 4 bytes, 1024 in all. It is filled
  // before composing, so it is written even if the frame then fails; for 32-bit frames it stays
  // untouched.
  if (palette && composer_.indexed()) {
    uint8_t entries[256][4];
    composer_.Palette(entries);
    std::memcpy(palette, entries, sizeof(entries));
  }
  const ProgressReporter progress = ProgressOf(sink);
  const GifStatus status =
      composer_.Compose(static_cast<uint32_t>(frame), static_cast<uint8_t*>(buffer), progress);
  return status == GifStatus::kOk ? S_OK : E_FAIL;
}

}  // namespace kelv
