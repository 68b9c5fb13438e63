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

  // A colour into the four integer records first .. first + 3 as red, green, blue and
  // alpha (0..65535 each), the way colour controls store theirs; each record must take
  // its value as SetFromText would. False with a message, nothing changed.
  bool SetColour(size_t first, const Pixel64& colour, std::string& error);

  // "INDEX=VALUE" as given to --set; a VALUE that begins with '#' is a colour
  // (#RRGGBB or #RRGGBBAA) for the four records from INDEX on (SetColour).
  bool ApplyOverride(const std::string& assignment, std::string& error);

  // The value of a record as text, in the form SetFromText reads.
  static std::string ValueText(const SettingValue& record);

 private:
  void Rebind();
  std::vector<SettingValue> values_;
  std::vector<std::vector<uint8_t>> bytes_;  // per record, type 4
  std::vector<std::u16string> texts_;        // per record, type 5
};

// Where a page's host-made fill control keeps its five records (mode, red, green,
// blue, alpha; host/page_site.h) in the settings, and the modes it offers (bit n offers
// mode n).
struct FillRecords {
  uint32_t first = 0;
  uint32_t choiceMask = 0;
};

// What the host learns about a settings array while its page stores it: the fill
// controls whose records landed in the array, in the order the page read them.
struct SettingsLayout {
  std::vector<FillRecords> fills;
};

// The settings a plug-in shows on its option page: the page is built headless over a
// host page site, read with GetSettings and destroyed again (only a page stores its
// controls into the array). When the object still reports no array, `available` is
// false and it keeps working with its own initial settings. A plug-in without settings
// gives an empty, available list. With layout, the fill controls the page stored are
// noted there.
Status ReadFilterSettings(IPluginOptions* plugin, SettingList& out, bool& available,
                          SettingsLayout* layout = nullptr);

// ---- the command line's readable settings ----------------------------------------------------

// The band records both gradients keep: 0 the number of bands (2..16), 1 the current
// band, then red, green, blue and alpha of each of 16 bands from record 2 on. True when
// the list is laid out that way (its first 66 records are integers, record 0 ranging
// 2..16).
bool HasColourBands(const SettingList& settings);

// "K=#RRGGBB[AA]" as given to --band: the colour of band K (1..16, as the page's band
// list counts) into its four records; a number of bands below K is raised to K. False
// with a message, nothing changed.
bool ApplyBandOverride(SettingList& settings, const std::string& assignment, std::string& error);

// The fill mode a name or number stands for: 0..5, or a mode's name (host/page_site.h)
// in any case, whole or its first word, spaces optional ("keep", "Keep original",
// "wrap-around"); -1 when it names none.
int ParseFillMode(const std::string& text);

// "MODE[,#RRGGBB[AA]]" as given to --fill: the mode (one the control offers) and, when
// given, the fill colour (used by mode 2) into the fill's five records.
bool ApplyFillOverride(SettingList& settings, const FillRecords& fill, const std::string& text,
                       std::string& error);

// ---- threading and regions ----------------------------------------------------------------------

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

// How far beyond the right and bottom edges of the selection's bounds the regions
// reach for a filter whose hand-backs spread past its regions, keyed on the CLSID like
// the threading rule (0 for every other filter):
//   BMPShadowCF (0x21) blurs the selection's shape by setting 2 (pixels, times the
//                      region's scale) and grows its own rectangle by that radius where
//                      a region starts at the bounds' left or top edge, but not at the
//                      right or bottom edge; regions reaching past those edges by the
//                      radius keep the blur there instead of cutting it off. Without
//                      settings the largest blur its page offers (100) is assumed.
// The regions' bounds stay the selection's bounds.
int32_t RegionMargin(const CLSID& clsid, const SettingList* settings, double scale);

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
// (row by row, left to right), grown by RegionMargin at the right and bottom; pixels of
// a region outside the image have colour 0 and coverage 0. Each region's buffer starts with the
// source pixel's colour channels and the coverage (selection coverage x 257) in alpha, and its
// result code preset to 1003, which is what a filter that keeps the preset (random noise) reports:
// its colours blended by the alpha it wrote. Every region reads the image as it was before the
// filter. A failing or cancelled Apply stops the work; regions merged by then stay merged.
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
