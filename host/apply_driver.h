// Applying a color filter to a host image: the selection's bounds cut into regions,
// each region's buffer alpha filled with the coverage, Apply called per region (on
// several threads where the filter allows it, one filter object per thread), and the
// hand-backs merged by their result codes (host/canvas.h). Also what comes before it:
// the settings a filter's page shows, selections and pictures by file name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/com_ptr.h"
#include "host/document.h"
#include "host/image.h"
#include "host/plugin_catalog.h"
#include "host/selection.h"
#include "host/setting_list.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

// ---- settings read through the page -----------------------------------------------------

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

// How many picture rows beyond its region a filter may read, keyed on the CLSID like
// the threading rule, for the filters whose reads stay within their region grown by a
// margin and whose hand-backs stay within their region:
//   BMPDrawCF (0x06), BMPBrConCF (0x1E), BMPColorizeCF (0x27), BMPGrayScaleCF (0x1C),
//   BMPGammaCF (0x29), BMPFadeCF (0x43), BMPInvertCF (0x44), BMPNoiseCF (0x37),
//   BMPLinearGradCF (0x1B), BMPEllipticalGradCF (0x34)
//                      read their region only (or nothing): 0.
//   BMPSharpenCF (0x28), BMPEmbossCF (0x15), BMPDilateCF (0x24), BMPErodeCF (0x25)
//                      read one pixel around it: 1.
//   BMPSmudgeCF (0x0E), BMPGaussianBlurCF (0x42)
//                      read their blur's border around it: trunc(|setting 0 x scale x
//                      1.9| x 0.1) + 4, one more here; unknown without settings.
// Every other filter (flip, mirror, move, size and rotate read wherever their mapping
// takes them; the drop shadow hands back outside its region) and a blur without
// settings give -1: it may read the picture anywhere.
int32_t ReadMargin(const CLSID& clsid, const SettingList* settings, double scale);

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
  // Every filter reads a whole copy of the picture, whatever its ReadMargin (what banded
  // work is compared with).
  bool wholeCopy = false;
  // Overall progress 0..1, called from the working threads one at a time; false cancels.
  std::function<bool(double)> progress;
};

struct ApplyReport {
  int regions = 0;
  int threads = 0;
  int handBacks = 0;
  HRESULT status = S_OK;  // the first failing Apply status, or S_OK
  // The picture was worked through in bands of tile rows, keeping only the original rows
  // the regions still read (ReadMargin), instead of a whole copy.
  bool banded = false;
  // A banded filter read a row or handed back pixels beyond what its band keeps: its
  // ReadMargin is wrong, and the run failed.
  bool strayed = false;
};

// Applies the filter to image in place. Regions are tiles of the selection's bounds
// (row by row, left to right), grown by RegionMargin at the right and bottom; pixels of
// a region outside the image have colour 0 and coverage 0. Each region's buffer starts with the
// source pixel's colour channels and the coverage (selection coverage x 257) in alpha, and its
// result code preset to 1003, which is what a filter that keeps the preset (random noise) reports:
// its colours blended by the alpha it wrote. Every region reads the image as it was before the
// filter: a filter with a ReadMargin is worked through one band of tiles at a time (all threads
// on one band), its hand-backs merged into the image as they come while the band's original
// rows and the margin below it are read from a kept copy; any other filter reads a whole copy.
// A failing or cancelled Apply stops the work; regions merged by then stay merged.
Status ApplyColorFilter(const ColorFilterJob& job, Image& image, const ApplyOptions& options,
                        ApplyReport* report = nullptr);

// ---- documents --------------------------------------------------------------------------

// Frame or layer numbers as a user gives them: "N", "A-B" (both ends included) or a
// comma list of these, numbered from 0 and each below count. out holds the numbers in
// order, each once. what names them in errors ("--frame").
bool ParseNumberList(const std::string& text, int32_t count, const std::string& what,
                     std::vector<int32_t>& out, std::string& error);

// Filters that draw the selection's shape rather than change the pixels within it,
// keyed on the CLSID like the threading rule:
//   BMPShadowCF (0x21) casts a shadow of the selection's coverage (GetMask), hidden where
//                      the selection is full.
// Without a selection of the user's, such a filter is given the picture's alpha as its
// selection, so that what stands on a transparent background casts its shadow; a
// picture that is opaque throughout has no shape of its own and keeps "no selection".
// Every other filter works on the whole picture.
bool TakesAlphaAsSelection(const CLSID& clsid);

struct DocumentChoice {
  std::vector<int32_t> frames;  // empty: every frame
  std::vector<int32_t> layers;  // empty: every layer
};

// Applies the filter to each chosen frame and layer of document in place, each picture
// as ApplyColorFilter does (options.progress runs once over all of them); pictures
// counts those done.
Status ApplyToDocument(const ColorFilterJob& job, Document& document, const ApplyOptions& options,
                       const DocumentChoice& choice, int* pictures = nullptr);

// ---- selections and pictures
// ---------------------------------------------------------------------

// "rect:X,Y,W,H", "ellipse:X,Y,W,H" or "mask:FILE" (a picture of the image's size whose
// alpha, or grey level when it is opaque throughout, is the coverage).
bool ParseSelection(const std::string& text, int32_t width, int32_t height, Selection& out,
                    std::string& error);

// Pictures by file name: PNG directly, other formats through the import and export
// filters of the file's extension (the first frame of a file with several).
bool ReadPicture(const std::string& path, Image& out, std::string& error);
// A picture read from a file with finer samples than 8 bits (sixteenBits) is written to
// PNG at 16 bits a channel.
bool WritePicture(const std::string& path, const Image& image, std::string& error,
                  bool sixteenBits = false);
// True when some sample would change if it were kept in 8 bits.
bool HasFinerSamples(const Image& image);

}  // namespace kelv::host
