// Applying a color filter to a host image: the selection's bounds cut into regions,
// each region's buffer alpha filled with the coverage, Apply called per region (on
// several threads where the filter allows it, one filter object per thread), and the
// hand-backs merged by their result codes (host/canvas.h). Also the pieces the command
// line needs around it: settings copies and --set values, colours, selections, pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/com_ptr.h"
#include "host/image.h"
#include "host/plugin_catalog.h"
#include "host/selection.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

// ---- settings owned by the host ------------------------------------------------------------

// A deep copy of a settings array: byte and text payloads are owned by the list, so it
// outlives the plug-in array it was copied from.
class SettingList {
 public:
  SettingList() = default;
  SettingList(const SettingValue* values, uint32_t count);
  SettingList(const SettingList& other);
  SettingList& operator=(const SettingList& other);

  const SettingValue* data() const { return values_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(values_.size()); }
  bool empty() const { return values_.empty(); }
  const SettingValue& operator[](size_t index) const { return values_[index]; }

  // Changes the value of record index as text says, keeping its type, range and flags
  // (integer: a decimal number; real: a number; six integers: six numbers separated by
  // commas; text: any text; bytes: hexadecimal digit pairs). Integer and real values
  // must lie within the record's minimum and maximum, unless the record's own value lies
  // outside them (its range is then in other units than its value, and only the number
  // itself is checked). False with a message.
  bool SetFromText(size_t index, const std::string& text, std::string& error);

  // "INDEX=VALUE" as given to --set.
  bool ApplyOverride(const std::string& assignment, std::string& error);

  // The value of a record as text, in the form SetFromText reads.
  static std::string ValueText(const SettingValue& record);

 private:
  void Rebind();
  std::vector<SettingValue> values_;
  std::vector<std::vector<uint8_t>> bytes_;  // per record, type 4
  std::vector<std::u16string> texts_;        // per record, type 5
};

// The settings a plug-in shows on its option page: the page is built headless over a
// host page site, read with GetSettings and destroyed again (only a page stores its
// controls into the array). When the object still reports no array, `available` is
// false and it keeps working with its own initial settings. A plug-in without settings
// gives an empty, available list.
Status ReadFilterSettings(IPluginOptions* plugin, SettingList& out, bool& available);

// ---- threading ---------------------------------------------------------------------------------

// Filters whose regions must all go through one object on one thread, keyed on the
// CLSID (the module does not describe this itself):
//   BMPNoiseCF (0x37)  draws from the process-wide C runtime generator; one thread in
//                      region order keeps the sequence of draws, and so the picture,
//                      reproducible.
//   BMPShadowCF (0x21) hands back the shadow's own rectangle, outside its region, where
//                      other regions' hand-backs would race with it.
// Every other color filter keeps its state in its object only, so regions run on
// several threads with one object each.
bool RunsOnOneThread(const CLSID& clsid);

// ---- applying -------------------------------------------------------------------------------

using FilterFactory = std::function<HRESULT(ComPtr<IBitmapColorFilter>& out)>;

// A factory through the registry (CreatePlugin).
FilterFactory RegisteredFilterFactory(const CLSID& clsid);

struct ColorFilterJob {
  CLSID clsid{};                          // picks the threading rule
  FilterFactory create;                   // makes one filter object
  const SettingList* settings = nullptr;  // given to every object; null: objects keep their own
  uint32_t flags = 0;                     // Apply flags; bit 0 uses the alternate colour
  uint32_t category = 0;  // HostContext word 5; 0: the filter's lowest color filter bit
};

struct ApplyOptions {
  CanvasColors colors;
  const Selection* selection = nullptr;  // null: the whole image, reported as no selection
  int threads = 0;                       // 0: one per processor
  int32_t tileSize = 256;                // regions are tiles of at most this many pixels a side
  // Overall progress 0..1, called from the working threads one at a time; false cancels.
  std::function<bool(double)> progress;
};

struct ApplyReport {
  int regions = 0;
  int threads = 0;
  int handBacks = 0;
  HRESULT status = S_OK;  // the first failing Apply status, or S_OK
};

// Applies the filter to image in place. Regions are tiles of the selection's bounds
// (row by row, left to right). Each region's buffer starts with the source pixel's
// colour channels and the coverage (selection coverage x 257) in alpha, and its result
// code preset to 1003, which is what a filter that keeps the preset (random noise)
// reports: its colours blended by the alpha it wrote. Every region reads the image as it
// was before the filter. A failing or cancelled Apply stops the work; regions merged by
// then stay merged.
Status ApplyColorFilter(const ColorFilterJob& job, Image& image, const ApplyOptions& options,
                        ApplyReport* report = nullptr);

// ---- command-line values
// -------------------------------------------------------------------------

// "RRGGBB" or "RRGGBBAA" (hexadecimal, optional leading '#'; alpha ff when absent).
bool ParseColour(const std::string& text, Pixel64& out, std::string& error);

// "rect:X,Y,W,H", "ellipse:X,Y,W,H" or "mask:FILE" (a picture of the image's size whose
// alpha, or grey level when it is opaque throughout, is the coverage).
bool ParseSelection(const std::string& text, int32_t width, int32_t height, Selection& out,
                    std::string& error);

// Pictures by file name: PNG directly, other formats through the import and export
// filters of the file's extension (the first frame of a file with several).
bool ReadPicture(const std::string& path, Image& out, std::string& error);
bool WritePicture(const std::string& path, const Image& image, std::string& error);

}  // namespace kelv::host
