// The GIF export filter: the two writers and page 104.
#include "fileformats/gif/gif_export.h"

#include <new>

#include <algorithm>
#include <cstring>

#include "fileformats/export_page.h"
#include "fileformats/file_status.h"
#include "fileformats/gif/gif_format.h"
#include "fileformats/gif/gif_frame_coder.h"
#include "fileformats/gif/gif_lzw.h"
#include "fileformats/gif/gif_settings.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "server/tracked_allocator.h"
#include "win32/user.h"

namespace kelv {
namespace {

// One delay unit of the format is a hundredth of a second, which is 10,000,000 ns. The division by
// it truncates, so a 33,333,333 ns frame gets a delay of 3.
constexpr int64_t kNanosecondsPerDelayUnit = 10000000;

// --- page 104 ---------------------------------------------------------------------------

constexpr int kLoopingControls[] = {IDC_GIF_LOOPING,    IDC_GIF_LOOP_FOREVER, IDC_GIF_PLAY,
                                    IDC_GIF_PLAY_COUNT, IDC_GIF_TIMES,        IDC_GIF_NETSCAPE};

// The page holds no copy of the choices: the dialog's controls are the state, and documentClass_
// is the one thing kept beside them. Whatever changes either ends in Refresh, which derives
// visibility and enabling from both.
class GifExportPage final : public ExportPage {
 public:
  explicit GifExportPage(const PageRequest& request) : ExportPage(request) {}

  // The class is stored before Refresh, so a call that comes while there is no window is not lost:
  // Refresh then does nothing, and the one from AttachHostControls applies the stored class.
  HRESULT SetDocumentClass(int32_t documentClass) override {
    documentClass_ = documentClass;
    Refresh();
    return S_OK;
  }

 protected:
  void InitControls() override {
    CheckRadioButton(window(), IDC_GIF_87A, IDC_GIF_89A, IDC_GIF_89A);
    CheckRadioButton(window(), IDC_GIF_NON_INTERLACED, IDC_GIF_INTERLACED, IDC_GIF_NON_INTERLACED);
    CheckRadioButton(window(), IDC_GIF_LOOP_FOREVER, IDC_GIF_PLAY, IDC_GIF_LOOP_FOREVER);
    CheckDlgButton(window(), IDC_GIF_NETSCAPE, BST_CHECKED);
  }
  // Runs once the play count's field exists.
  void AttachHostControls() override { Refresh(); }
  // The base class stores the shared rows first, and its failure stops the page's own rows from
  // being written. InRange guards each index, since the values array need not reach these rows.
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = ExportPage::StoreControls(values);
    if (FAILED(result)) return result;
    if (InRange(kGifLoopForever)) {
      // The looping pair runs the other way round to the page's other choices.
      const bool forever = IsDlgButtonChecked(window(), IDC_GIF_LOOP_FOREVER) == BST_CHECKED;
      SetIntegerSetting(values[kGifLoopForever], forever ? 1 : 0, 0, 1, 0,
                        IsWindowEnabled(GetDlgItem(window(), IDC_GIF_LOOP_FOREVER)) != FALSE);
    }
    if (InRange(kGifNetscapeCompatible)) {
      const bool on = IsDlgButtonChecked(window(), IDC_GIF_NETSCAPE) == BST_CHECKED;
      SetIntegerSetting(values[kGifNetscapeCompatible], on ? 1 : 0, 0, 1, 0, true);
    }
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = ExportPage::LoadControls(values);
    if (FAILED(result)) return result;
    if (InRange(kGifLoopForever)) {
      const SettingValue& record = values[kGifLoopForever];
      // A record that is not an integer counts as looping forever. The Netscape row below treats
      // the same case as off.
      const bool forever = record.type != kSettingInteger || record.integer.value != 0;
      CheckRadioButton(window(), IDC_GIF_LOOP_FOREVER, IDC_GIF_PLAY,
                       forever ? IDC_GIF_LOOP_FOREVER : IDC_GIF_PLAY);
    }
    if (InRange(kGifNetscapeCompatible)) {
      const SettingValue& record = values[kGifNetscapeCompatible];
      const bool on = record.type == kSettingInteger && record.integer.value != 0;
      CheckDlgButton(window(), IDC_GIF_NETSCAPE, on ? BST_CHECKED : BST_UNCHECKED);
      EnableFromRecord(GetDlgItem(window(), IDC_GIF_NETSCAPE), record);
    }
    // Setting check states from code sends no click notification, so OnControlChanged does not run
    // for them and the dependent controls are brought up to date here.
    Refresh();
    return S_OK;
  }
  void OnControlChanged(int) override { Refresh(); }

 private:
  // Animations are always GIF89a and show the looping controls, the play count only
  // while they do not loop forever; single pictures hide them.
  void Refresh() {
    HWND page = window();
    if (!page) return;
    const bool animation = documentClass_ == 2;
    // This overwrites a GIF87a choice, and going back to a single picture does not restore it.
    // Write does not depend on it: an animation goes to the GIF89a writer whatever the version
    // setting says.
    if (animation) CheckRadioButton(page, IDC_GIF_87A, IDC_GIF_89A, IDC_GIF_89A);
    EnableWindow(GetDlgItem(page, IDC_GIF_87A), animation ? FALSE : TRUE);
    for (int id : kLoopingControls) {
      ShowWindow(GetDlgItem(page, id), animation ? SW_SHOW : SW_HIDE);
    }
    // The play count's field is reached through Field, not through kLoopingControls, and may be
    // null when Refresh runs before it has been created.
    if (NumberEdit* field = Field(IDC_GIF_PLAY_COUNT))
      ShowWindow(field->window(), animation ? SW_SHOW : SW_HIDE);
    if (animation) {
      const bool forever = IsDlgButtonChecked(page, IDC_GIF_LOOP_FOREVER) == BST_CHECKED;
      EnableWindow(GetDlgItem(page, IDC_GIF_TIMES), forever ? FALSE : TRUE);
      if (NumberEdit* field = Field(IDC_GIF_PLAY_COUNT)) {
        EnableWindow(field->window(), forever ? FALSE : TRUE);
      }
    }
  }

  int32_t documentClass_ = 1;
};

// --- writing ------------------------------------------------------------------------------

void PutWord(uint8_t* p, uint32_t value) {
  // Low byte first, as the format stores its words: 320 (0x0140) becomes 40 01. Bits above the
  // sixteenth are dropped, so callers must pass values up to 65535.
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Owns the tracked blocks of one Write.
class Blocks {
 public:
  // Only the memory is returned; objects placed in a block get no destructor call, so they must
  // not own anything themselves.
  ~Blocks() {
    for (int i = 0; i < count_; ++i) TrackedFree(blocks_[i]);
  }
  template <class T>
  T* Get(size_t count) {
    // A count of zero still asks for one byte, which leaves null to mean that the allocation
    // failed. A failed block is not recorded and so never freed.
    void* block = TrackedAlloc(std::max<size_t>(count * sizeof(T), 1));
    if (block) blocks_[count_++] = block;
    return static_cast<T*>(block);
  }

 private:
  // Get does not compare count_ with this size. The largest user, an animation in WriteGif89a,
  // takes nine blocks; a new caller must stay within 24.
  void* blocks_[24] = {};
  int count_ = 0;
};

// One frame waiting to be written: its palette, rectangle and data stay with it.
struct PendingFrame {
  // The palette must wait with the data: the transparent index, and with local palettes the colour
  // table, are written only after the next frame has been encoded.
  GifPalette palette;
  GifEncodedFrame encoded;
};

}  // namespace

GifExportFilter::GifExportFilter(IUnknown* outer, const FileFilterDescriptor::Export& descriptor,
                                 SettingRows rows)
    : ExportFilter(outer, descriptor, rows) {}

OptionPage* GifExportFilter::NewOptionPage(IOptionPageSite* site) {
  return new (std::nothrow) GifExportPage(PageRequestFor(site));
}

HRESULT GifExportFilter::Open(IDocumentSource*, LPCWSTR path) {
  if (!path) return E_INVALIDARG;
  char ansi[kPathBytes];
  if (!ConvertPath(path, ansi, sizeof(ansi))) return E_FAIL;
  // CREATE_ALWAYS empties an existing file at once, so a Write that fails later leaves a partial
  // file and not the old one. Share mode 0 keeps others from opening it until Close.
  file_.Reset(CreateFileA(ansi, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS,
                          nullptr));
  return file_.IsOpen() ? S_OK : E_FAIL;
}

HRESULT GifExportFilter::Close() {
  // Closing with nothing open is a success here, while FileHandle::Close reports it as false; the
  // test keeps that case apart from a refused close.
  if (!file_.IsOpen()) return S_OK;
  return file_.Close() ? S_OK : E_FAIL;
}

bool GifExportFilter::Put(const void* data, uint32_t size) {
  return file_.WriteExact(data, size);
}

HRESULT GifExportFilter::Write(IDocumentSource* document) {
  if (!document) return E_INVALIDARG;
  if (!file_.IsOpen()) return E_FAIL;
  DocumentInfo info{};
  HRESULT hr = document->GetInfo(&info);
  if (FAILED(hr)) return hr;
  if (BufferFormatBits(FormatSetting()) == 0) return static_cast<HRESULT>(kStatusUnsupportedFormat);
  // The signs are tested before the casts, so a negative side cannot pass as a huge unsigned one.
  // A frame count of at least 1 is needed by WriteGif89a, which divides by it and uses frames - 1.
  if (info.width <= 0 || info.height <= 0 || static_cast<uint32_t>(info.width) > kGifMaxSide ||
      static_cast<uint32_t>(info.height) > kGifMaxSide || info.frameCount <= 0) {
    return E_FAIL;
  }
  // The version setting decides for single pictures only. Animations need the control blocks and
  // loop extension of GIF89a.
  const bool animation = (info.flags & 0x01) != 0;
  if (animation || Integer(GifRow(kGifVersion)) == 1) return WriteGif89a(document, info);
  return WriteGif87a(document, info);
}

// Writes frame 0 with one global table and no control block, so nothing is transparent. All
// rendering comes before the first Put, but cancelling during the encoding still leaves a header
// without picture data.
HRESULT GifExportFilter::WriteGif87a(IDocumentSource* document, const DocumentInfo& info) {
  const ProgressReporter progress = ProgressOf(document);
  const auto width = static_cast<uint32_t>(info.width);
  const auto height = static_cast<uint32_t>(info.height);
  const uint32_t stride = BufferStride(8, width);
  const size_t pixels = size_t{width} * height;
  Blocks blocks;
  uint8_t* frame = blocks.Get<uint8_t>(size_t{stride} * height);
  // The first half takes the rows top-down, the second half is working space for InterlaceRows.
  uint8_t* rows = blocks.Get<uint8_t>(2 * pixels);
  uint8_t* data = blocks.Get<uint8_t>(2 * pixels + 16);
  if (!frame || !rows || !data) return E_FAIL;
  std::memset(frame, 0, size_t{stride} * height);

  PaletteRecord record{};
  record.capacity = 256;
  PaletteRequest request{0,
                         info.frameCount - 1,
                         kAllLayers,
                         PaletteOptionSetting(),
                         ColorCountSetting(),
                         TransparencySetting()};
  HRESULT hr = document->MakePalette(&record, &request);
  if (FAILED(hr)) return hr;
  const GifPalette palette = MakeGifPalette(record, false);
  RenderRequest render{kBuffer8Bit,
                       0,
                       kAllLayers,
                       frame,
                       static_cast<int32_t>(size_t{stride} * height),
                       RenderOptionSetting(),
                       RenderLevelSetting(),
                       TransparencySetting()};
  // The render is handed the record that MakePalette has just filled, so the indices in frame
  // belong to the table written below; the two calls cannot change places.
  hr = document->Render(&render, &record);
  if (FAILED(hr)) return hr;

  const bool interlace = Integer(GifRow(kGifInterlace)) != 0;
  uint8_t head[6 + 7];
  std::memcpy(head, "GIF87a", 6);
  PutWord(head + 6, width);
  PutWord(head + 8, height);
  // 0x80 announces a global table, and both three-bit fields hold the bit count less one. With 8
  // bits the byte is 0xF7 and 3 << 8 = 768 table bytes follow; with 4 bits it is 0xB3 and 48
  // follow.
  head[10] = static_cast<uint8_t>(0x80 | (palette.bits - 1) << 4 | (palette.bits - 1));
  head[11] = 0;
  head[12] = 0;
  if (!Put(head, sizeof(head)) || !Put(palette.rgb, 3u << palette.bits)) return E_FAIL;
  uint8_t descriptor[10] = {kGifImageSeparator};
  PutWord(descriptor + 5, width);
  PutWord(descriptor + 7, height);
  // Bit 7 stays clear, so no local table follows and the size bits describe nothing. The left and
  // top words keep the zeros of the initializer.
  descriptor[9] = static_cast<uint8_t>((interlace ? 0x40 : 0) | 7);
  if (!Put(descriptor, sizeof(descriptor))) return E_FAIL;

  // Rows top-down, width bytes each.
  for (uint32_t row = 0; row < height; ++row) {
    // Buffers are bottom-up: with a height of 3, row 0 comes from buffer row 2. Copying width
    // bytes also drops the padding of the stride.
    std::memcpy(rows + size_t{row} * width, frame + size_t{height - 1 - row} * stride, width);
  }
  if ((hr = progress(0.05f)) < 0) return hr;
  if (interlace) InterlaceRows(rows, width, height, rows + pixels);
  if ((hr = progress(0.0975f)) < 0) return hr;
  LzwOutput out{data, 2 * pixels + 16};
  if (!GifLzwEncode(rows, pixels, palette.bits, out)) return E_FAIL;
  // The data goes directly behind the descriptor, so the encoder's output has to include the
  // code-size byte and the terminated sub-blocks.
  if (!Put(data, static_cast<uint32_t>(out.length))) return E_FAIL;
  if ((hr = progress(1.0f)) < 0) return hr;
  const uint8_t trailer = kGifTrailer;
  return Put(&trailer, 1) ? S_OK : E_FAIL;
}

// Each frame is written one step late. How a frame is disposed of is chosen by encoding its
// successor against every canvas the disposals would leave and keeping the shortest result, so
// frame i - 1 goes to the file only once frame i has been encoded.
HRESULT GifExportFilter::WriteGif89a(IDocumentSource* document, const DocumentInfo& info) {
  const ProgressReporter progress = ProgressOf(document);
  const auto width = static_cast<uint32_t>(info.width);
  const auto height = static_cast<uint32_t>(info.height);
  const auto frames = static_cast<uint32_t>(info.frameCount);
  const bool animation = (info.flags & 0x01) != 0;
  const bool local = IntegerSetting(CommonRow(kSettingLocalPalettes)) != 0;
  const bool interlace = Integer(GifRow(kGifInterlace)) != 0;
  const bool netscape = Integer(GifRow(kGifNetscapeCompatible)) != 0;
  const float n = 1.0f / static_cast<float>(frames);
  const uint32_t stride = BufferStride(8, width);
  const size_t pixels = size_t{width} * height;
  const size_t frameBytes = size_t{stride} * height;
  const size_t dataBytes = 2 * pixels + 16;

  Blocks blocks;
  // Here a is the rendered frame as indices, and c, z and y are canvases of colours. While a frame
  // waits, y is the canvas before it, z the canvas with it drawn, and c is z with its rectangle
  // filled with background. They are what disposal to previous, none and background leave. A
  // single picture needs c alone, so z, y and t stay null.
  uint8_t* a = blocks.Get<uint8_t>(frameBytes);
  uint32_t* c = blocks.Get<uint32_t>(pixels);
  uint8_t* scratch = blocks.Get<uint8_t>(2 * pixels);
  PendingFrame* pending = blocks.Get<PendingFrame>(2);
  PaletteRecord* record = blocks.Get<PaletteRecord>(1);
  // Three equal parts: one for each waiting frame and one for the trial candidate.
  uint8_t* dataBlocks = blocks.Get<uint8_t>(3 * dataBytes);
  if (!a || !c || !scratch || !pending || !record || !dataBlocks) return E_OUTOFMEMORY;
  uint32_t *z = nullptr, *y = nullptr, *t = nullptr;
  if (animation) {
    z = blocks.Get<uint32_t>(pixels);
    y = blocks.Get<uint32_t>(pixels);
    t = blocks.Get<uint32_t>(pixels);
    if (!z || !y || !t) return E_OUTOFMEMORY;
  }
  HRESULT hr = progress(n * 0.3f);
  if (hr < 0) return hr;
  std::memset(a, 0, frameBytes);
  // Two frames wait at a time (the one to write and the one being encoded), and one
  // trial candidate.
  new (&pending[0]) PendingFrame{};
  // The blocks are raw memory, so the frames must be constructed before their members are
  // assigned.
  new (&pending[1]) PendingFrame{};
  GifEncodedFrame trial;
  trial.data = dataBlocks + 2 * dataBytes;
  trial.capacity = dataBytes;
  pending[0].encoded.data = dataBlocks;
  pending[1].encoded.data = dataBlocks + dataBytes;
  pending[0].encoded.capacity = pending[1].encoded.capacity = dataBytes;

  // Each call overwrites the one record that render reads. With local palettes a frame must
  // therefore be rendered right after its own palette is made, before another frame's replaces it.
  auto makePalette = [&](uint32_t first, uint32_t last, GifPalette& out) -> HRESULT {
    *record = PaletteRecord{};
    record->capacity = 256;
    PaletteRequest request{
        static_cast<int32_t>(first), static_cast<int32_t>(last), kAllLayers,
        PaletteOptionSetting(),      ColorCountSetting(),        TransparencySetting()};
    HRESULT result = document->MakePalette(record, &request);
    if (FAILED(result)) return result;
    out = MakeGifPalette(*record, netscape);
    return S_OK;
  };
  auto render = [&](uint32_t frame, uint8_t* into) -> HRESULT {
    RenderRequest request{kBuffer8Bit,
                          static_cast<int32_t>(frame),
                          kAllLayers,
                          into,
                          static_cast<int32_t>(frameBytes),
                          RenderOptionSetting(),
                          RenderLevelSetting(),
                          TransparencySetting()};
    return document->Render(&request, record);
  };
  auto delayOf = [&](uint32_t frame) -> uint32_t {
    // A frame whose information cannot be had gets delay 0 and does not stop the export. The clamp
    // fits the 16-bit field: 700 seconds would be 70000 units and becomes 65535.
    FrameInfo frameInfo{};
    if (FAILED(document->GetFrameInfo(static_cast<int32_t>(frame), &frameInfo))) return 0;
    return static_cast<uint32_t>(
        std::clamp<int64_t>(frameInfo.duration / kNanosecondsPerDelayUnit, 0, 65535));
  };
  auto writeFrame = [&](const PendingFrame& frame, uint8_t disposal, uint32_t delay) -> bool {
    const GifPalette& p = frame.palette;
    const GifRect& r = frame.encoded.rect;
    // The last of the eight bytes stays 0 and ends the extension's sub-blocks.
    uint8_t control[8] = {kGifExtension, kGifControlLabel, 4};
    // The disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
    // transparent index gives 2 << 2 | 1 = 9.
    control[3] = static_cast<uint8_t>(disposal << 2 | (p.transparent >= 0 ? 1 : 0));
    PutWord(control + 4, delay);
    control[6] = static_cast<uint8_t>(p.transparent >= 0 ? p.transparent : 0);
    uint8_t descriptor[10] = {kGifImageSeparator};
    PutWord(descriptor + 1, r.x0);
    // The rectangle counts rows from the bottom and r1 is its uppermost row, inclusive. With a
    // height of 100 and r1 = 89 the image starts 10 rows below the top.
    PutWord(descriptor + 3, height - (r.r1 + 1));
    PutWord(descriptor + 5, r.width());
    PutWord(descriptor + 7, r.height());
    descriptor[9] =
        static_cast<uint8_t>((interlace ? 0x40 : 0) | (local ? 0x80 : 0) | (p.bits - 1));
    return Put(control, sizeof(control)) && Put(descriptor, sizeof(descriptor)) &&
           (!local || Put(p.rgb, 3u << p.bits)) &&
           Put(frame.encoded.data, static_cast<uint32_t>(frame.encoded.length));
  };

  // Palette and frame 0.
  PendingFrame* current = &pending[0];
  // A shared palette is made from all frames at once, a local one from frame 0 alone.
  if ((hr = makePalette(0, local ? 0 : frames - 1, current->palette)) != S_OK) return hr;
  if ((hr = progress(n * 0.4f)) < 0) return hr;
  // Copied out because the slot it comes from is reused for later frames. With local palettes it
  // is frame 0's, and only its size bits reach the header.
  const GifPalette shared = current->palette;

  uint8_t head[6 + 7];
  std::memcpy(head, "GIF89a", 6);
  PutWord(head + 6, width);
  PutWord(head + 8, height);
  head[10] = static_cast<uint8_t>((local ? 0 : 0x80) | (shared.bits - 1) << 4 | (shared.bits - 1));
  head[11] = 0;
  head[12] = 0;
  if (!Put(head, sizeof(head))) return E_FAIL;
  if (!local && !Put(shared.rgb, 3u << shared.bits)) return E_FAIL;

  if (animation) {
    // A count of 0 means endless repetition in this extension.
    const uint32_t loops = Integer(GifRow(kGifLoopForever)) != 0
                               ? 0
                               : static_cast<uint32_t>(Integer(GifRow(kGifPlayCount)));
    // An 11-byte identifier, then a sub-block of 3 bytes: the value 1 and the loop count in bytes
    // 16 and 17. Byte 18 ends the block. A count of 5 is stored as 05 00.
    uint8_t loop[19] = {kGifExtension,
                        kGifApplicationLabel,
                        11,
                        'N',
                        'E',
                        'T',
                        'S',
                        'C',
                        'A',
                        'P',
                        'E',
                        '2',
                        '.',
                        '0',
                        3,
                        1};
    PutWord(loop + 16, loops);
    loop[18] = 0;
    if (!Put(loop, sizeof(loop))) return E_FAIL;
    // The transparency-age map: the last frame at which each pixel is transparent.
    std::fill(t, t + pixels, 0u);
    for (uint32_t i = 0; i < frames; ++i) {
      GifPalette p = shared;
      if (local && (hr = makePalette(i, i, p)) != S_OK) return hr;
      // Without a transparent index the frame cannot change the map, which saves its render.
      if (p.transparent < 0) continue;
      if (FAILED(hr = render(i, a))) return hr;
      for (uint32_t r = 0; r < height; ++r) {
        for (uint32_t x = 0; x < width; ++x) {
          // Frames come in ascending order, so the last one stays: a pixel transparent in frames 2
          // and 5 ends as 5. A 0 stands for frame 0 as well as for never.
          if (a[size_t{r} * stride + x] == p.transparent) t[size_t{r} * width + x] = i;
        }
      }
    }
    std::fill(z, z + pixels, shared.background);
    // The map's renders used the frames' own palettes: frame 0's is made again.
    if (local && (hr = makePalette(0, 0, current->palette)) != S_OK) return hr;
  }
  // This must come after the map, whose renders went into the same buffer.
  if (FAILED(hr = render(0, a))) return hr;
  if ((hr = progress(n * 0.6f)) < 0) return hr;

  std::fill(c, c + pixels, current->palette.background);
  GifFrameSource source{a, stride, width, height, &current->palette, t, 0, interlace};
  GifCandidate kept = EncodeGifFrame(source, c, scratch, current->encoded);
  if (kept == GifCandidate::kOverflow) return E_FAIL;
  if (kept == GifCandidate::kInvalid) return E_FAIL;
  uint8_t method = kDisposeBackground;
  if ((hr = progress(n * 0.7f)) < 0) return hr;
  if (animation) {
    // From here y, z and c describe frame 0 as the waiting frame. The copy to y has to precede the
    // drawing, or the canvas before the frame would be lost.
    std::memcpy(y, z, pixels * sizeof(uint32_t));
    DrawGifFrame(source, current->encoded.rect, z);
    std::memcpy(c, z, pixels * sizeof(uint32_t));
    FillGifRect(c, width, current->encoded.rect, current->palette.background);
    if ((hr = progress(n * 0.8f)) < 0) return hr;
  }

  // Disposal to previous is offered only after some frame has been kept with kDisposeNone, then
  // for all later ones. With the Netscape setting on it is never offered.
  bool tryPrevious = false;
  for (uint32_t i = 1; i < frames; ++i) {
    // Frame i covers the progress from q to q + n. With 4 frames n is 0.25, and frame 1 runs from
    // 0.2 to 0.45.
    const float q = n * 0.8f + n * static_cast<float>(i - 1);
    PendingFrame* next = current == &pending[0] ? &pending[1] : &pending[0];
    next->palette = shared;
    if (local && (hr = makePalette(i, i, next->palette)) != S_OK) return hr;
    if ((hr = progress(q + n * 0.2f)) < 0) return hr;
    if (FAILED(hr = render(i, a))) return hr;
    GifFrameSource frame{a, stride, width, height, &next->palette, t, i, interlace};
    // Candidates in order; a later one replaces the kept one only when strictly smaller.
    struct Option {
      uint8_t method;
      const uint32_t* reference;
      bool offered;
    };
    // The order settles ties: if none and background both give 900 bytes, none stays.
    const Option options[] = {
        {kDisposePrevious, y, tryPrevious}, {kDisposeNone, z, true}, {kDisposeBackground, c, true}};
    bool found = false;
    uint8_t chosen = kDisposeBackground;
    for (const Option& option : options) {
      if (!option.offered) continue;
      // The first valid result lands in the frame's own buffer, later ones in trial. An invalid
      // attempt leaves found unset, so the next candidate simply overwrites it.
      GifEncodedFrame& target = found ? trial : next->encoded;
      const GifCandidate result = EncodeGifFrame(frame, option.reference, scratch, target);
      if (result == GifCandidate::kOverflow) return E_FAIL;
      if (result != GifCandidate::kValid) continue;
      if (!found) {
        found = true;
        chosen = option.method;
      } else if (trial.length < next->encoded.length) {
        // The buffers change places instead of being copied; trial takes over the longer result's
        // buffer, which the next candidate may overwrite.
        std::swap(trial.data, next->encoded.data);
        std::swap(trial.capacity, next->encoded.capacity);
        next->encoded.rect = trial.rect;
        next->encoded.length = trial.length;
        chosen = option.method;
      }
    }
    if (!found) return E_FAIL;
    if ((hr = progress(q + n * 0.4f)) < 0) return hr;
    // The choice made with frame i is the disposal of the frame before it, so it is written with
    // that frame's data and delay.
    if (!writeFrame(*current, chosen, delayOf(i - 1))) return E_FAIL;
    if ((hr = progress(q + n * 0.6f)) < 0) return hr;
    // Brings z to what a viewer shows after the disposal just written. For kDisposeNone z already
    // is that canvas. The encoded differences hold only if z, y and c follow the file exactly.
    if (chosen == kDisposeBackground) {
      std::memcpy(z, c, pixels * sizeof(uint32_t));
    } else if (chosen == kDisposePrevious) {
      std::memcpy(z, y, pixels * sizeof(uint32_t));
    } else if (!netscape) {
      tryPrevious = true;
    }
    // Saved before the new frame is drawn, as for frame 0; c is then derived from the drawn
    // canvas.
    std::memcpy(y, z, pixels * sizeof(uint32_t));
    DrawGifFrame(frame, next->encoded.rect, z);
    if ((hr = progress(q + n * 0.8f)) < 0) return hr;
    std::memcpy(c, z, pixels * sizeof(uint32_t));
    FillGifRect(c, width, next->encoded.rect, next->palette.background);
    if ((hr = progress(q + n)) < 0) return hr;
    // The slot just written is free again and becomes next in the following round.
    current = next;
    method = chosen;
  }
  // No successor is left to choose by, so the last frame takes the disposal chosen for the one
  // before it, or kDisposeBackground when it is the only frame.
  if (!writeFrame(*current, method, delayOf(frames - 1))) return E_FAIL;
  if ((hr = progress(1.0f)) < 0) return hr;
  const uint8_t trailer = kGifTrailer;
  return Put(&trailer, 1) ? S_OK : E_FAIL;
}

}  // namespace kelv
