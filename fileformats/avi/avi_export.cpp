// The AVI export filter.
#include "fileformats/avi/avi_export.h"

#include <cstring>

#include "colorfilters/filter_page.h"
#include "fileformats/avi/avi_settings.h"
#include "fileformats/avi/avi_video_stream.h"

namespace kelv {
namespace {

// Saves a host document as an AVI movie through Video for Windows. Open wraps the document in a
// DocumentVideoStream, adds the source's sound streams unless the setting asks for video alone,
// and lets the user choose the compression. Write then hands the same parallel arrays of streams
// and options to AVISaveVA, which pulls the frames out of the stream. count_ tells how many slots
// of both arrays are in use, and ReleaseStreams empties them on close, on reopening and when a
// later step of Open fails. Write needs a successful Open first and fails while count_ is 0.
constexpr DWORD kVideoForWindows110 = 0x010A0000u;
constexpr DWORD kKeyFrameEvery = 4;
constexpr UINT kSaveOptionFlags = ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE | ICMF_CHOOSE_PREVIEW;
constexpr int32_t kExtraStreamBytes = kExtraStreamSlots * 4;
constexpr char kVideoName[] = "Video #1";

// The save callback carries no context: the document being saved is process-wide, and
// one save runs at a time under this lock.
struct SaveLock {
  SaveLock() { InitializeCriticalSection(&section); }
  ~SaveLock() { DeleteCriticalSection(&section); }
  CRITICAL_SECTION section;
};
SaveLock g_saveLock;
IDocumentSource* g_savingDocument = nullptr;

// AVISaveVA reports whole percents while Progress takes a fraction, so 45 is passed on as 0.45. A
// negative result from the document becomes TRUE; success codes, S_FALSE included, become FALSE.
BOOL CALLBACK SaveProgress(int percent) {
  const HRESULT result =
      g_savingDocument ? g_savingDocument->Progress(static_cast<float>(percent) * 0.01f) : S_OK;
  return result < 0 ? TRUE : FALSE;
}

class AviExportPage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kAviVideoOnlyRow); }
  HRESULT StoreControls(SettingValue* values) override {
    StoreCheck(kAviVideoOnlyRow, values);
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    LoadCheck(kAviVideoOnlyRow, values);
    return S_OK;
  }
};

}  // namespace

AviExportFilter::AviExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                                 SettingRows rows)
    : ExportFilter(outer, descriptor, rows) {
  AVIFileInit();
}

AviExportFilter::~AviExportFilter() {
  // The streams have to go before AVIFileExit, which balances the constructor's AVIFileInit and
  // may shut the library down.
  ReleaseStreams();
  AVIFileExit();
}

OptionPage* AviExportFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<AviExportPage>(PageRequestFor(site));
}

void AviExportFilter::ReleaseStreams() {
  // The options are freed while count_ still tells how many slots are filled. Once count_ is 0 the
  // method does nothing, so a second call is fine.
  if (count_ > 0) AVISaveOptionsFree(count_, options_);
  for (int i = 0; i < count_; ++i) {
    if (streams_[i]) streams_[i]->Release();
    streams_[i] = nullptr;
    options_[i] = nullptr;
  }
  count_ = 0;
}

HRESULT STDMETHODCALLTYPE AviExportFilter::Open(IDocumentSource* document, LPCWSTR path) {
  if (!path || !document) return E_INVALIDARG;
  if (VideoForWindowsVersion() < kVideoForWindows110) return E_FAIL;
  if (!ConvertPath(path, path_, sizeof(path_))) return E_FAIL;
  ReleaseStreams();

  DocumentInfo info{};
  if (FAILED(document->GetInfo(&info))) return E_FAIL;
  const int32_t format = ExportPixelFormat(FormatSetting());
  const uint32_t bits = BufferFormatBits(format);
  const uint32_t stride = BufferStride(bits, static_cast<uint32_t>(info.width));
  header_ = BITMAPINFOHEADER{};
  header_.biSize = sizeof(header_);
  header_.biWidth = info.width;
  header_.biHeight = info.height;
  header_.biPlanes = 1;
  header_.biBitCount = static_cast<WORD>(bits);
  header_.biCompression = BI_RGB;
  header_.biSizeImage = stride * static_cast<uint32_t>(info.height);
  header_.biXPelsPerMeter = PixelsPerMetre(info.dpiX);
  header_.biYPelsPerMeter = PixelsPerMetre(info.dpiY);
  // Direct-colour frames carry no colour table.
  header_.biClrUsed = header_.biClrImportant = 0;

  AVICOMPRESSOPTIONS& video = optionRecords_[0];
  video = AVICOMPRESSOPTIONS{};
  video.fccType = streamtypeVIDEO;
  video.dwKeyFrameEvery = kKeyFrameEvery;
  video.dwQuality = 0xFFFFFFFFu;
  video.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  video.lpFormat = &header_;
  video.cbFormat = sizeof(header_);
  options_[0] = &video;

  auto* stream = new (std::nothrow) DocumentVideoStream();
  if (!stream) return E_ABORT;
  VideoStreamCreation creation{streamtypeVIDEO, 0,        0,         0,
                               kVideoName,      document, settings_, settingRows()};
  // The new stream starts with one reference, which slot 0 now owns. Entering it before Create
  // lets ReleaseStreams drop it if Create fails.
  streams_[0] = stream;
  count_ = 1;
  if (FAILED(stream->Create(reinterpret_cast<LPARAM>(&creation), 0))) {
    ReleaseStreams();
    return E_ABORT;
  }

  if (IntegerSetting(kAviVideoOnlyRow) != 1) {
    intptr_t extra[kExtraStreamSlots] = {};
    if (SUCCEEDED(document->GetExtraStreams(1, kExtraStreamsSound, extra, kExtraStreamBytes))) {
      // Element 0 is the count and the streams start at element 1. Clamping to 16 keeps count_
      // within the 17 slots, since the video stream has already taken one.
      const intptr_t n = extra[0] < 0 ? 0 : std::min<intptr_t>(extra[0], kMaxExtraStreams);
      for (intptr_t i = 1; i <= n; ++i) {
        auto* s = reinterpret_cast<PAVISTREAM>(extra[i]);
        if (!s) continue;
        // Null entries were skipped, so the used slots stay contiguous. The reference behind each
        // stream passes to this filter, and ReleaseStreams gives it back.
        optionRecords_[count_] = AVICOMPRESSOPTIONS{};
        options_[count_] = &optionRecords_[count_];
        streams_[count_++] = s;
      }
    }
  }

  // The dialog edits the option records in place through options_. Cancelling it returns FALSE,
  // which ends here as E_ABORT with the streams released.
  if (!AVISaveOptions(nullptr, kSaveOptionFlags, count_, streams_, options_)) {
    ReleaseStreams();
    return E_ABORT;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AviExportFilter::Close() {
  ReleaseStreams();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE AviExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  if (count_ == 0) return E_FAIL;
  DocumentInfo info{};
  if (FAILED(document->GetInfo(&info))) return E_FAIL;
  EnterCriticalSection(&g_saveLock.section);
  // SaveProgress reads this pointer during the save, so it is set and cleared inside the lock. The
  // frames come from the document given to Open, which the video stream holds; this argument
  // receives the progress.
  g_savingDocument = document;
  HRESULT result = AVISaveVA(path_, nullptr, SaveProgress, count_, streams_, options_);
  g_savingDocument = nullptr;
  LeaveCriticalSection(&g_saveLock.section);
  return result;
}

}  // namespace kelv
