// The host's side of an export: the document source the export filters read from
// (information, frames, layers, rendering into every buffer format, palettes, progress),
// the settings an export filter writes with, and writing a file so that a failed or
// cancelled export leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/apply_driver.h"
#include "host/buffer_convert.h"
#include "host/document.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"
#include "server/host_interfaces.h"

namespace kelv::host {

// What an export asked of its document: enough to tell what the written file does not
// keep of it.
struct RenderObservations {
  std::vector<bool> framesRendered;  // per frame of the document
  bool layersApart = false;          // some Render asked for one layer, not the composite
  // A picture with transparent or translucent pixels was rendered without an alpha
  // channel (transparency mode 1, or a format without alpha)...
  bool transparencyDropped = false;
  // ... or with transparency as one clear palette entry (mode 2), losing translucency.
  bool translucencyDropped = false;

  int32_t framesWritten() const;
};

// What a document looks like to an export filter. Render and MakePalette work on the
// composite of a frame's layers (layer selector kAllLayers) or on one layer.
class DocumentSource final : public IDocumentSource {
 public:
  explicit DocumentSource(const Document& document, ProgressMeter* progress = nullptr);

  HRESULT STDMETHODCALLTYPE Progress(float fraction) override;
  HRESULT STDMETHODCALLTYPE GetExtraStreams(int32_t a, int32_t kind, intptr_t* out,
                                            int32_t size) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DocumentInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetFrameInfo(int32_t frame, FrameInfo* out) override;
  HRESULT STDMETHODCALLTYPE GetLayerInfo(int32_t layer, LayerInfo* out) override;
  // Renders in the request's format and transparency mode, rows bottom-up with the
  // padded stride; indexed formats map each pixel to its nearest entry among the
  // palette record's used colours. E_INVALIDARG for a bad request.
  HRESULT STDMETHODCALLTYPE Render(RenderRequest* request, PaletteRecord* palette) override;
  // Fills at most min(ColorCount, capacity, 256) entries (256 when ColorCount is 0 or
  // less) for the frame range; transparency mode 2 puts an entry of alpha 0 first when
  // the frames have transparent pixels.
  HRESULT STDMETHODCALLTYPE MakePalette(PaletteRecord* palette, PaletteRequest* request) override;

  // The streams GetExtraStreams hands on (kind 1: audio and MIDI of the source file); each
  // gets a reference of the receiver's. Null: none.
  void SetExtraStreams(const std::vector<IUnknown*>* streams) { extraStreams_ = streams; }

  // Why the last failing call failed (empty when none did).
  const std::string& lastError() const { return lastError_; }
  const RenderObservations& observations() const { return observations_; }
  int renderCalls() const { return renderCalls_; }
  int paletteCalls() const { return paletteCalls_; }

 private:
  HRESULT Refuse(std::string why);
  void Observe(const RenderRequest& request, const EncodeFindings& findings);
  // The picture of one frame and layer selector, or null (with lastError_ set).
  const Image* Picture(int32_t frame, int32_t layer);

  const Document& document_;
  ProgressMeter* progress_;
  int32_t compositeFrame_ = -1;
  Image composite_;
  std::string lastError_;
  int renderCalls_ = 0;
  int paletteCalls_ = 0;
  const std::vector<IUnknown*>* extraStreams_ = nullptr;
  RenderObservations observations_;
};

// The eight settings every file filter (but PSD import) begins with.
enum CommonSetting : uint32_t {
  kSettingFormat = 0,
  kSettingTransparencyMode = 1,
  kSettingColorCount = 2,
  kSettingLocalPalettes = 3,
  kSettingHostPercent = 4,
  kSettingPaletteOption = 5,
  kSettingRenderOption = 6,
  kSettingRenderLevel = 7,
  kCommonSettingCount = 8,
};
// "Format", "TransparencyMode", ...; null beyond the eight.
const char* CommonSettingName(uint32_t index);

// A copy of list with record index replaced by a deep copy of record (a list of
// count empty records when list is shorter).
SettingList ReplaceSetting(const SettingList& list, uint32_t index, const SettingValue& record);
// A copy of list with record index holding an integer; an integer record keeps its
// bounds and flags.
SettingList ReplaceInteger(const SettingList& list, uint32_t index, int32_t value);
// The integer value of record index, or fallback when it holds no integer.
int32_t IntegerSetting(const SettingList& list, uint32_t index, int32_t fallback);

// The export filter's settings before a document is written: its own array, in which
// common settings it leaves empty are taken from the defaults it hands its format page
// (or, failing that, derived from its capability table).
Status ReadExportSettings(IBitmapExportFilter* filter, SettingList& out);

// Makes Format, TransparencyMode and ColorCount fit the filter's capabilities: a format
// it does not offer becomes its default format, a transparency mode the format does not
// allow becomes the most preserving one it allows, and an indexed format's ColorCount
// of 0, or beyond what it can address, becomes the addressable count (at most 256).
// A format or mode that the user chose and that does not fit is an error instead.
Status FitToCapabilities(SettingList& settings, const uint32_t capabilities[12], bool userFormat,
                         bool userMode, const std::string& filterName);

// Writes the document through the filter with the settings the filter holds. The file
// is written under a temporary name beside path and renamed over path on success; on
// failure or cancellation the temporary file is removed and path is left as it was.
// With observed, what the filter asked of the document is noted there.
Status WriteDocument(IBitmapExportFilter* filter, const std::string& filterName,
                     const Document& document, const std::string& path,
                     ProgressMeter* progress = nullptr,
                     const std::vector<IUnknown*>* extraStreams = nullptr,
                     RenderObservations* observed = nullptr);

// One line of what a written file does not keep of its document (frames, layers,
// transparency), starting with the filter's name; empty when it keeps everything.
std::string LossNote(const std::string& filterName, const Document& document,
                     const RenderObservations& observed);

// Chooses the export filter by the path's extension and creates it.
Status CreateExportFilter(const std::string& path, ComPtr<IBitmapExportFilter>& filter,
                          PluginDescription& description);

}  // namespace kelv::host
