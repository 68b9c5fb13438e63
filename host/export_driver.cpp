// Exporting documents through the export filters.
#include "host/export_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/filter_path.h"
#include "host/filter_status.h"
#include "host/import_driver.h"
#include "host/output_file.h"
#include "host/palette_builder.h"
#include "server/interface_ids.h"
#include "win32/crt.h"

namespace kelv::host {

// --- the document source ---------------------------------------------------------------

DocumentSource::DocumentSource(const Document& document, ProgressMeter* progress)
    : document_(document), progress_(progress) {
  // One flag for each frame of the document, all false until Observe marks the frames that were
  // rendered.
  observations_.framesRendered.assign(static_cast<size_t>(document.frameCount()), false);
}

// Counts frames, not calls: a frame the filter renders twice, say once for each of two layers,
// adds one.
int32_t RenderObservations::framesWritten() const {
  return static_cast<int32_t>(std::count(framesRendered.begin(), framesRendered.end(), true));
}

// Collects what LossNote later reports. Render calls it only after a successful encode, so refused
// requests leave no trace here. The flags are only ever switched on, so one lossy frame is enough
// to mark the whole export.
void DocumentSource::Observe(const RenderRequest& r, const EncodeFindings& findings) {
  RenderObservations& o = observations_;
  if (r.frame >= 0 && static_cast<size_t>(r.frame) < o.framesRendered.size()) {
    o.framesRendered[static_cast<size_t>(r.frame)] = true;
  }
  if (r.layer != kAllLayers) o.layersApart = true;
  // As the rendering treats alpha: kept where the format has a channel or a palette for
  // it and the mode is 4 (nothing found then), made clear or opaque by mode 2, flattened
  // otherwise.
  const bool channel =
      r.format == kBufferBGRA32 || r.format == kBufferBGRA64 || IsIndexedFormat(r.format);
  // A format with neither alpha nor a palette is judged as mode 1 whatever was asked. Mode 2 in
  // such a format therefore sets transparencyDropped for a translucent pixel, not
  // translucencyDropped.
  const int32_t mode = channel ? r.transparencyMode : 1;
  if (mode == 2) {
    o.translucencyDropped |= findings.translucent;
  } else {
    o.transparencyDropped |= findings.notOpaque;
  }
}

// Keeps the reason as text, since the filter can pass back no more than a status. WriteDocument
// appends it to its message when Write fails.
HRESULT DocumentSource::Refuse(std::string why) {
  lastError_ = std::move(why);
  return E_INVALIDARG;
}

// Without a meter the answer is S_OK, so the filter carries on; otherwise the meter's status goes
// back to the filter.
HRESULT STDMETHODCALLTYPE DocumentSource::Progress(float fraction) {
  return progress_ ? progress_->Report(fraction) : S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentSource::GetExtraStreams(int32_t, int32_t kind, intptr_t* out,
                                                          int32_t size) {
  if (!out || kind != 1 || !extraStreams_ || extraStreams_->empty()) return E_NOTIMPL;
  // size counts 4-byte slots of the 32-bit layout; each slot here holds a pointer.
  const size_t slots = size > 4 ? static_cast<size_t>(size) / 4 - 1 : 0;
  // A size of 16 gives 16 / 4 - 1 = 3 slots, as the first one holds the count. With five streams,
  // three are handed out and out[0] is 3.
  const size_t n = std::min(slots, extraStreams_->size());
  out[0] = static_cast<intptr_t>(n);
  // Each pointer gets its own reference before it is handed out; by COM rules the receiver
  // releases it.
  for (size_t i = 0; i < n; ++i) {
    (*extraStreams_)[i]->AddRef();
    out[1 + i] = reinterpret_cast<intptr_t>((*extraStreams_)[i]);
  }
  return S_OK;
}

namespace {

// A document of several frames that all last as long (a GIF's, numbered pictures') is
// offered that duration as its rate, so a movie written from it keeps its timing.
int64_t CommonFrameDuration(const Document& d) {
  // Returns 0, meaning no common rate, for fewer than two frames, for differing durations and for
  // a duration that is not positive. Three frames of 100000000 give 100000000; if the last one
  // lasts 200000000, the result is 0.
  if (d.frameCount() < 2) return 0;
  const int64_t first = d.frames.front().duration;
  for (const Frame& frame : d.frames) {
    if (frame.duration != first) return 0;
  }
  return first > 0 ? first : 0;
}

}  // namespace

HRESULT STDMETHODCALLTYPE DocumentSource::GetInfo(DocumentInfo* out) {
  if (!out) return Refuse("GetInfo without a record");
  const Document& d = document_;
  DocumentInfo info{};
  // The document's own format is offered when the host can render it, otherwise BGRA64. Stride and
  // palette size below follow from this choice, so it has to come first.
  info.format = IsHostFormat(d.sourceFormat) ? d.sourceFormat : kBufferBGRA64;
  info.firstFrame = d.firstFrame;
  info.frameCount = d.frameCount();
  info.layerCount = d.layerCount();
  // The width is held at 0 or more before the cast, because a negative one would turn into a huge
  // unsigned number.
  info.stride = static_cast<int32_t>(
      BufferStride(BufferFormatBits(info.format), static_cast<uint32_t>(std::max(d.width, 0))));
  info.width = d.width;
  info.height = d.height;
  info.paletteColors = IsIndexedFormat(info.format) ? d.sourcePaletteColors : 0;
  // The resolution falls back to 75 before the physical sizes are worked out from it, so those two
  // calls get a positive value.
  info.dpiX = d.dpiX > 0 ? d.dpiX : 75;
  info.dpiY = d.dpiY > 0 ? d.dpiY : 75;
  info.physicalWidth = PhysicalSize(d.width, info.dpiX);
  info.physicalHeight = PhysicalSize(d.height, info.dpiY);
  info.one = 1;
  // A rate set on the document wins; the duration shared by all frames is the second choice, and 0
  // is left when there is neither.
  info.frameDuration = d.frameDuration > 0 ? d.frameDuration : CommonFrameDuration(d);
  info.flags = d.flags | (d.frameCount() > 1 ? kDocumentSeveralFrames : 0);
  *out = info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentSource::GetFrameInfo(int32_t frame, FrameInfo* out) {
  if (!out) return Refuse("GetFrameInfo without a record");
  if (frame < 0 || frame >= document_.frameCount()) {
    return Refuse("frame " + std::to_string(frame) + " does not exist");
  }
  const Frame& f = document_.frames[static_cast<size_t>(frame)];
  FrameInfo info{};
  info.duration = f.duration;
  // Copies at most 39 characters into a record that starts zeroed, so a shorter name is followed
  // by zeros.
  std::copy_n(f.name.data(), std::min<size_t>(f.name.size(), 39), info.name);
  *out = info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentSource::GetLayerInfo(int32_t layer, LayerInfo* out) {
  if (!out) return Refuse("GetLayerInfo without a record");
  if (layer < 0 || layer >= document_.layerCount()) {
    return Refuse("layer " + std::to_string(layer) + " does not exist");
  }
  *out = ToLayerInfo(document_.layers[static_cast<size_t>(layer)]);
  return S_OK;
}

// Finds the picture for a frame and layer, or returns null with the reason in lastError_. The
// pointer leads into the document or to composite_, and in the second case the picture changes as
// soon as another frame is composited, so use it before the next call.
const Image* DocumentSource::Picture(int32_t frame, int32_t layer) {
  if (frame < 0 || frame >= document_.frameCount()) {
    Refuse("frame " + std::to_string(frame) + " does not exist");
    return nullptr;
  }
  const Frame& f = document_.frames[static_cast<size_t>(frame)];
  if (layer == kAllLayers) {
    // A frame with a single layer is used directly, without compositing or a copy.
    if (f.layers.size() == 1) return &f.layers[0];
    // Rendering the same frame again reuses the composite; the cache holds one frame, so switching
    // back and forth between frames composites each time.
    if (compositeFrame_ != frame) {
      composite_ = document_.Composite(frame);
      compositeFrame_ = frame;
    }
    return &composite_;
  }
  if (layer < 0 || static_cast<size_t>(layer) >= f.layers.size()) {
    Refuse("layer " + std::to_string(layer) + " does not exist");
    return nullptr;
  }
  return &f.layers[static_cast<size_t>(layer)];
}

// Checks the whole request before EncodeFrame may write into the filter's buffer. Each refusal
// leaves its reason in lastError_, and findings are recorded last.
HRESULT STDMETHODCALLTYPE DocumentSource::Render(RenderRequest* request, PaletteRecord* palette) {
  ++renderCalls_;
  if (!request) return Refuse("Render without a request");
  const RenderRequest r = *request;
  if (!IsHostFormat(r.format)) return Refuse("Render in buffer format " + std::to_string(r.format));
  if (!IsTransparencyMode(r.transparencyMode)) {
    return Refuse("Render with transparency mode " + std::to_string(r.transparencyMode));
  }
  if (!r.buffer) return Refuse("Render without a buffer");
  const Image* picture = Picture(r.frame, r.layer);
  if (!picture) return E_INVALIDARG;
  // Computed in 64 bits because the product can exceed 32: a stride of 120000 bytes over 40000
  // rows is 4800000000 bytes.
  const uint64_t needed =
      uint64_t{BufferStride(BufferFormatBits(r.format), static_cast<uint32_t>(picture->width))} *
      static_cast<uint64_t>(picture->height);
  // The sign is tested before the cast; a negative size would otherwise become a huge number and
  // pass the comparison.
  if (r.bufferSize < 0 || static_cast<uint64_t>(r.bufferSize) < needed) {
    return Refuse("Render into " + std::to_string(r.bufferSize) + " bytes, " +
                  std::to_string(needed) + " needed");
  }
  EncodeRequest encode;
  encode.format = r.format;
  encode.transparencyMode = r.transparencyMode;
  encode.background = document_.background;
  // Declared outside the branch because encode.palette points at it until EncodeFrame returns.
  PaletteEntry entries[256];
  if (IsIndexedFormat(r.format)) {
    if (!palette) return Refuse("Render in an indexed format without a palette");
    // The count comes from the filter, so it is held to the 256 entries of the local table.
    const int32_t used = std::clamp(palette->used, 0, 256);
    if (used == 0) return Refuse("Render in an indexed format with an empty palette");
    std::memcpy(entries, palette->entries, sizeof(entries));
    encode.palette = entries;
    encode.paletteCount = used;
  }
  EncodeFindings findings;
  Status status = EncodeFrame(*picture, encode, static_cast<uint8_t*>(r.buffer),
                              static_cast<size_t>(r.bufferSize), &findings);
  if (!status.ok) return Refuse(status.message);
  Observe(r, findings);
  return S_OK;
}

// Builds one palette over an inclusive range of frames: gathers a picture for each, lets
// BuildPalette choose the colours and writes them to the filter's record. The record is not
// touched until the palette exists.
HRESULT STDMETHODCALLTYPE DocumentSource::MakePalette(PaletteRecord* palette,
                                                      PaletteRequest* request) {
  ++paletteCalls_;
  if (!palette || !request) return Refuse("MakePalette without a record");
  const PaletteRequest r = *request;
  if (r.firstFrame < 0 || r.lastFrame < r.firstFrame || r.lastFrame >= document_.frameCount()) {
    return Refuse("MakePalette for frames " + std::to_string(r.firstFrame) + " to " +
                  std::to_string(r.lastFrame));
  }
  if (!IsTransparencyMode(r.transparencyMode)) {
    return Refuse("MakePalette with transparency mode " + std::to_string(r.transparencyMode));
  }
  // The smallest of the requested count, the record's capacity and 256 applies; a count or
  // capacity of 0 sets no limit. A count of 300 with a capacity of 16 gives 256, then 16.
  int32_t limit = r.colorCount > 0 ? std::min(r.colorCount, 256) : 256;
  if (palette->capacity > 0) limit = std::min(limit, palette->capacity);
  // Composites are made here for the whole range (the cache holds one frame only).
  std::vector<Image> composites;
  // The reserve is needed for correctness, not just speed: images keeps pointers to elements of
  // composites, and a reallocation during push_back would leave them dangling. The size covers one
  // composite for each frame in the range.
  composites.reserve(static_cast<size_t>(r.lastFrame - r.firstFrame + 1));
  std::vector<const Image*> images;
  for (int32_t f = r.firstFrame; f <= r.lastFrame; ++f) {
    if (r.layer == kAllLayers && document_.frames[static_cast<size_t>(f)].layers.size() > 1) {
      composites.push_back(document_.Composite(f));
      images.push_back(&composites.back());
      continue;
    }
    // What comes here is a chosen layer or a frame without several layers, so the pointer normally
    // leads straight into the document and stays valid while the loop goes on.
    const Image* picture = Picture(f, r.layer);
    if (!picture) return E_INVALIDARG;
    images.push_back(picture);
  }
  std::vector<PaletteEntry> entries;
  Status status = BuildPalette(images, limit, r.transparencyMode, document_.background, entries);
  if (!status.ok) {
    // Set directly instead of through Refuse, because the request itself was valid and the status
    // is to be E_FAIL.
    lastError_ = status.message;
    return E_FAIL;
  }
  // Clears the table first, so entries beyond the colours found are zero. Each entry is stored as
  // blue, green, red, alpha.
  std::memset(palette->entries, 0, sizeof(palette->entries));
  for (size_t i = 0; i < entries.size() && i < 256; ++i) {
    palette->entries[i][0] = entries[i].blue;
    palette->entries[i][1] = entries[i].green;
    palette->entries[i][2] = entries[i].red;
    palette->entries[i][3] = entries[i].alpha;
  }
  palette->used = static_cast<int32_t>(std::min<size_t>(entries.size(), 256));
  return S_OK;
}

// --- settings --------------------------------------------------------------------------

namespace {

// Listed in the order of the setting indices, since CommonSettingName looks names up by position.
// The derived table in ReadExportSettings follows the same order.
constexpr const char* kCommonNames[kCommonSettingCount] = {
    "Format",      "TransparencyMode", "ColorCount",   "LocalPalettes",
    "HostPercent", "PaletteOption",    "RenderOption", "RenderLevel"};

// The record is zeroed as a whole first, so the bytes an integer does not use hold no stray
// values. RealRecord does the same.
SettingValue IntegerRecord(int32_t value) {
  SettingValue v;
  std::memset(&v, 0, sizeof(v));
  v.type = kSettingInteger;
  v.enabled = 1;
  v.integer.value = value;
  return v;
}

SettingValue RealRecord(double value, double minimum, double maximum) {
  SettingValue v;
  std::memset(&v, 0, sizeof(v));
  v.type = kSettingReal;
  v.enabled = 1;
  v.real.value = value;
  v.real.minimum = minimum;
  v.real.maximum = maximum;
  return v;
}

// A format page host without a window: it only takes the values the filter hands its
// new page, which are the filter's defaults of the eight common settings.
class DefaultsProbe final : public IFormatPageHost {
 public:
  HRESULT STDMETHODCALLTYPE FormatHostReserved0() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FormatHostReserved7() override { return E_NOTIMPL; }
  // Makes no window. It hands out a fixed id with S_OK so that the filter goes on and passes its
  // values to SetPageValues, which is what the probe is for.
  HRESULT STDMETHODCALLTYPE CreatePage(uint32_t, int32_t, IFormatPageHost*, const uint32_t*,
                                       uint32_t, int32_t* pageId) override {
    if (!pageId) return E_POINTER;
    *pageId = kPageId;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DestroyPage(int32_t) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetPageWindow(int32_t, HWND* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Fills just the records the caller left empty and fails until SetPageValues has been called.
  // The records are copied byte by byte, so any payload they point to still belongs to defaults
  // and lasts no longer than it does.
  HRESULT STDMETHODCALLTYPE GetPageValues(int32_t, SettingValue* values) override {
    if (!values || !received) return E_FAIL;
    for (uint32_t i = 0; i < kCommonSettingCount; ++i) {
      if (values[i].type == kSettingEmpty)
        std::memcpy(&values[i], &defaults[i], sizeof(SettingValue));
    }
    return S_OK;
  }
  // Reads kCommonSettingCount records, so the filter's array must hold at least that many. A
  // second call replaces the values of the first.
  HRESULT STDMETHODCALLTYPE SetPageValues(int32_t, const SettingValue* values) override {
    if (!values) return E_POINTER;
    defaults = SettingList(values, kCommonSettingCount);
    received = true;
    return S_OK;
  }

  static constexpr int32_t kPageId = 1;
  SettingList defaults;
  bool received = false;
};

// caps has one entry for each buffer format, and 0 means not offered. The first format with bit
// 0x20 wins, then the first one offered at all. With 0, 1, 0x27 and zeros after that the result is
// 2; without the 0x20 bit it would be 1.
int32_t DefaultFormat(const uint32_t caps[12]) {
  for (int32_t f = 0; f < 12; ++f) {
    if (caps[f] & 0x20) return f;
  }
  for (int32_t f = 0; f < 12; ++f) {
    if (caps[f] != 0) return f;
  }
  return kBufferBGRA32;
}

// The mode that keeps the most of a picture among those the format allows.
int32_t MostPreservingMode(uint32_t capability) {
  // Mode numbers double as capability bits, so a capability of 3 allows modes 1 and 2 and gives 2.
  // A capability of 0 ends in mode 1.
  for (int32_t mode : {4, 2, 1}) {
    if (capability & static_cast<uint32_t>(mode)) return mode;
  }
  return 1;
}

std::string OfferedFormats(const uint32_t caps[12]) {
  std::string text;
  for (int32_t f = 0; f < 12; ++f) {
    if (caps[f] != 0) text += (text.empty() ? "" : ", ") + std::to_string(f);
  }
  return text.empty() ? "none" : text;
}

// Lists the modes for an error message: a capability of 5 gives "1, 4", and 0 gives "none".
std::string AllowedModes(uint32_t capability) {
  std::string text;
  for (int32_t mode : {1, 2, 4}) {
    if (capability & static_cast<uint32_t>(mode))
      text += (text.empty() ? "" : ", ") + std::to_string(mode);
  }
  return text.empty() ? "none" : text;
}

}  // namespace

const char* CommonSettingName(uint32_t index) {
  return index < kCommonSettingCount ? kCommonNames[index] : nullptr;
}

SettingList ReplaceSetting(const SettingList& list, uint32_t index, const SettingValue& record) {
  SettingValue empty;
  std::memset(&empty, 0, sizeof(empty));
  // Shallow records pointing into list and record; the new list copies the payloads.
  std::vector<SettingValue> raw(list.data(), list.data() + list.size());
  // An index past the end grows the list with empty records: replacing index 5 in a list of 3
  // gives 6 records, with 3 and 4 empty.
  if (raw.size() <= index) raw.resize(index + 1, empty);
  raw[index] = record;
  // The result is a new list and the old one stays intact until the caller assigns it, so record
  // may point into list, as it does in ReplaceInteger.
  return SettingList(raw.data(), static_cast<uint32_t>(raw.size()));
}

SettingList ReplaceInteger(const SettingList& list, uint32_t index, int32_t value) {
  // An integer record that is already there keeps its other fields and gets a new value; a missing
  // one or one of another type is replaced by a fresh record.
  SettingValue record = index < list.size() && list[index].type == kSettingInteger
                            ? list[index]
                            : IntegerRecord(value);
  record.integer.value = value;
  return ReplaceSetting(list, index, record);
}

int32_t IntegerSetting(const SettingList& list, uint32_t index, int32_t fallback) {
  if (index >= list.size() || list[index].type != kSettingInteger) return fallback;
  return list[index].integer.value;
}

// Gathers the starting settings from up to three sources. What the filter reports comes first;
// common settings still empty are then filled with the values it gives a new page, and last with
// values derived from its capabilities.
Status ReadExportSettings(IBitmapExportFilter* filter, SettingList& out) {
  if (!filter) return Status::Error("no export filter");
  SettingValue* values = nullptr;
  uint32_t count = 0;
  if (!IsFilterFailure(filter->GetSettings(&values, &count)) && values && count > 0) {
    out = SettingList(values, count);
  } else {
    // Stays 0 if the filter sets no count, which leaves an empty list. A declared count is capped
    // at 256 to bound the allocation.
    uint32_t declared = 0;
    filter->GetSettingCount(&declared);
    std::vector<SettingValue> empty(std::min<uint32_t>(declared, 256));
    std::memset(empty.data(), 0, empty.size() * sizeof(SettingValue));
    out = SettingList(empty.data(), static_cast<uint32_t>(empty.size()));
  }
  // A list shorter than the common block has no common settings to complete and is returned as it
  // is.
  if (out.size() < kCommonSettingCount) return {};
  bool complete = true;
  for (uint32_t i = 0; i < kCommonSettingCount; ++i)
    complete = complete && out[i].type != kSettingEmpty;
  // The page is opened only when something is missing, so a filter that reports all common
  // settings is not asked for one.
  if (complete) return {};

  DefaultsProbe probe;
  HRESULT created = filter->CreateFormatPage(&probe, 0, 0);
  // The probe has copied any values by now, so the page can go at once. It is destroyed only if it
  // was created.
  if (!IsFilterFailure(created)) filter->DestroyFormatPage();
  // Starts zeroed, so if the call fills nothing in, DefaultFormat falls back to BGRA32.
  uint32_t caps[12] = {};
  filter->GetCapabilities(caps);
  const int32_t format = DefaultFormat(caps);
  const SettingValue derived[kCommonSettingCount] = {
      IntegerRecord(format),
      IntegerRecord(MostPreservingMode(caps[format])),
      IntegerRecord(IsIndexedFormat(format) ? 256 : 0),
      IntegerRecord(0),
      RealRecord(0.0, 0.0, 100.0),
      IntegerRecord(4),
      IntegerRecord(1),
      RealRecord(1.0, 0.0, 1.0)};
  for (uint32_t i = 0; i < kCommonSettingCount; ++i) {
    if (out[i].type != kSettingEmpty) continue;
    const bool probed = probe.received && probe.defaults[i].type != kSettingEmpty;
    // A value from the page goes before the derived one, record by record: a page that leaves one
    // setting empty still supplies the others.
    out = ReplaceSetting(out, i, probed ? probe.defaults[i] : derived[i]);
  }
  return {};
}

// Makes format, transparency mode and colour count agree with what the filter offers. A value the
// user chose is refused with the list of alternatives, while one that came from defaults is
// replaced silently. The format is settled first because the allowed modes depend on it.
Status FitToCapabilities(SettingList& settings, const uint32_t caps[12], bool userFormat,
                         bool userMode, const std::string& filterName) {
  if (settings.size() < kCommonSettingCount) return {};
  // A missing format reads as -1, which fails the range test below before it could index caps.
  int32_t format = IntegerSetting(settings, kSettingFormat, -1);
  if (format < 0 || format >= 12 || caps[format] == 0) {
    if (userFormat) {
      return Status::Error(filterName + " does not offer format " + std::to_string(format) +
                           " (offered: " + OfferedFormats(caps) + ")");
    }
    format = DefaultFormat(caps);
    settings = ReplaceInteger(settings, kSettingFormat, format);
  }
  const uint32_t capability = caps[format];
  // A missing mode reads as 0, which matches no capability bit and so is replaced or refused.
  const int32_t mode = IntegerSetting(settings, kSettingTransparencyMode, 0);
  if (!IsTransparencyMode(mode) || (capability & static_cast<uint32_t>(mode)) == 0) {
    if (userMode) {
      return Status::Error(filterName + " does not allow transparency mode " +
                           std::to_string(mode) + " with format " + std::to_string(format) +
                           " (allowed: " + AllowedModes(capability) + ")");
    }
    settings = ReplaceInteger(settings, kSettingTransparencyMode, MostPreservingMode(capability));
  }
  if (IsIndexedFormat(format)) {
    const int32_t addressable =
        static_cast<int32_t>(std::min<uint32_t>(AddressableColors(format), 256));
    const int32_t colors = IntegerSetting(settings, kSettingColorCount, 0);
    // Unlike format and mode, a colour count out of range is adjusted without an error, even one
    // the user set. In a format that addresses 16 colours, both 0 and 200 become 16.
    if (colors <= 0 || colors > addressable) {
      settings = ReplaceInteger(settings, kSettingColorCount, addressable);
    }
  }
  return {};
}

// --- writing a file --------------------------------------------------------------------

namespace {}  // namespace

// Runs the filter's Open, Write and Close on a temporary file and commits it at the end. Each
// failure after the preparation goes through discard, so the temporary file is given up and Commit
// is not reached.
Status WriteDocument(IBitmapExportFilter* filter, const std::string& filterName,
                     const Document& document, const std::string& path, ProgressMeter* progress,
                     const std::vector<IUnknown*>* extraStreams, RenderObservations* observed) {
  if (!filter) return Status::Error(path + ": no export filter");
  // An invalid document is turned down before any file is prepared.
  Status valid = document.Validate();
  if (!valid.ok) return Status::Error(path + ": " + valid.message);
  // The filter writes the temporary file itself, through a name it can take.
  OutputFile output(path);
  Status prepared = output.Prepare();
  if (!prepared.ok) return prepared;
  FilterPath filterFolder;
  prepared = filterFolder.Prepare(output.folder(), output.temporaryName());
  if (!prepared.ok) return prepared;
  // Kept in a named variable because Open receives a pointer into it. The UTF-16 units are passed
  // as LPCWSTR, the string type the filter interface takes.
  const std::u16string wide = kelv::Utf8ToWide(filterFolder.path() + "/" + output.temporaryName());
  auto discard = [&](std::string message) {
    output.Discard();
    // A cancelled export also reaches this point as a failing status from the filter, so the meter
    // is asked first and the user reads "cancelled" instead of a filter error.
    if (progress && progress->cancelled()) return Status::Error("cancelled");
    return Status::Error(std::move(message));
  };

  DocumentSource source(document, progress);
  source.SetExtraStreams(extraStreams);
  HRESULT hr = filter->Open(&source, reinterpret_cast<LPCWSTR>(wide.c_str()));
  // Tested before the general failure check so that an unfinished filter gets its own message.
  // Close is called after a failed Open or Write as well, before the temporary file is discarded.
  if (hr == E_NOTIMPL) {
    filter->Close();
    return discard(path + ": " + filterName + " is not implemented yet");
  }
  if (IsFilterFailure(hr)) {
    filter->Close();
    return discard(path + ": " + filterName + " cannot create the file (" + FilterStatusText(hr) +
                   ")");
  }
  hr = filter->Write(&source);
  if (IsFilterFailure(hr)) {
    filter->Close();
    std::string detail = source.lastError().empty() ? "" : ": " + source.lastError();
    return discard(path + ": " + filterName + " failed to write it (" + FilterStatusText(hr) + ")" +
                   detail);
  }
  hr = filter->Close();
  // A failing Close counts as a failed export, since a filter may finish its output there.
  if (IsFilterFailure(hr)) {
    return discard(path + ": " + filterName + " cannot finish the file (" + FilterStatusText(hr) +
                   ")");
  }
  struct stat st;
  // A filter can report success and still leave no file or an empty one; neither may be committed.
  if (stat(output.temporary().c_str(), &st) != 0 || st.st_size == 0) {
    return discard(path + ": " + filterName + " wrote nothing");
  }
  Status committed = output.Commit();
  if (!committed.ok) return discard(committed.message);
  // Handed over after the commit, so observed keeps its old content when the export fails.
  if (observed) *observed = source.observations();
  return {};
}

std::string LossNote(const std::string& filterName, const Document& document,
                     const RenderObservations& observed) {
  std::vector<std::string> kept;
  const int32_t frames = document.frameCount();
  const int32_t written = observed.framesWritten();
  if (frames > 1 && written < frames) {
    // If just one frame was written, the note names it when it is frame 0: "frame 0 of 5 only".
    // Another single frame gives "1 of 5 frames".
    kept.push_back(written == 1 && !observed.framesRendered.empty() && observed.framesRendered[0]
                       ? "frame 0 of " + std::to_string(frames) + " only"
                       : std::to_string(written) + " of " + std::to_string(frames) + " frames");
  }
  if (document.layerCount() > 1 && !observed.layersApart) {
    kept.push_back("the " + std::to_string(document.layerCount()) + " layers composited into one");
  }
  // Full loss of transparency outranks the partial one, so at most one of these two notes appears
  // even when both flags are set.
  if (observed.transparencyDropped) {
    kept.push_back("no transparency (what is not opaque is written over the background)");
  } else if (observed.translucencyDropped) {
    kept.push_back(
        "transparency only as one clear colour (translucent pixels become clear or "
        "opaque)");
  }
  // An empty result means nothing was lost. Otherwise the parts are joined by semicolons, as in
  // "frame 0 of 5 only; the 3 layers composited into one".
  if (kept.empty()) return {};
  std::string note = filterName + " keeps ";
  for (size_t i = 0; i < kept.size(); ++i) note += (i ? "; " : "") + kept[i];
  return note;
}

Status CreateExportFilter(const std::string& path, ComPtr<IBitmapExportFilter>& filter,
                          PluginDescription& description) {
  Status status = FindFileFilter(PluginKindName::kExport, path, description);
  if (!status.ok) return status;
  HRESULT hr =
      CreatePlugin(description.registration.clsid, IID_IBitmapExportFilter, filter.put_void());
  // E_NOTIMPL is a failure code too, so it is tested before FAILED to keep its own message. The
  // description is already filled in by then and supplies the names in both messages.
  if (hr == E_NOTIMPL) return Status::Error(description.name + " is not implemented yet");
  if (FAILED(hr)) {
    return Status::Error("cannot create " + description.registration.progId + " (" +
                         FilterStatusText(hr) + ")");
  }
  return {};
}

}  // namespace kelv::host
