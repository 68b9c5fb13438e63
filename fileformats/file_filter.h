// Shared pieces of the import and export filter bases: type strings, counterparts, path
// conversion, the settings rows and the settings a read file fills, stride and physical
// size, progress.
#pragma once

#include <array>
#include <cstddef>

#include "fileformats/progress.h"
#include "server/file_records.h"
#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

// Indices of the eight common format settings; filter-specific settings follow from 8.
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

// TransparencyMode values: opaque, one transparent palette entry, alpha channel kept.
constexpr int32_t kTransparencyOpaque = 1;
constexpr int32_t kTransparencyPaletteEntry = 2;
constexpr int32_t kTransparencyAlpha = 4;

// Duration reported for a single picture: 0.1 s in nanoseconds.
constexpr int64_t kSinglePictureDuration = 100000000;

// Resolution used when a file gives none.
constexpr int32_t kDefaultDpi = 75;

// Path buffer sizes: the ANSI path limit, and the native document filters' larger one.
constexpr size_t kPathBytes = 260;
constexpr size_t kKvdPathBytes = 520;

// Loads a string-table entry into a wide field of fieldChars characters; false when the
// id does not load.
bool LoadTypeString(UINT id, WCHAR* field, size_t fieldChars);

// Copies the counterpart CLSID; E_FAIL when it is all zeros.
HRESULT CopyCounterpart(const CLSID& counterpart, CLSID* out);

// Converts a wide path to the ANSI code page into out (size bytes). A path that does not
// fit is refused rather than cut, since a cut path names another file.
bool ConvertPath(LPCWSTR path, char* out, size_t size);

// --- settings rows -------------------------------------------------------------------
//
// Every filter but PSD declares its settings as rows: the eight common ones, then the
// format's own from index 8. File filter records are choices as far as the pages are
// concerned (continuous 0), and the common integers carry no bounds (0..0); each row's
// clamp range says which values mean something. The filters pass the common values on
// to the host as the records hold them.

// The common settings' values that differ between export formats; the other four start
// at the same values everywhere.
struct CommonDefaults {
  int32_t format;
  int32_t transparencyMode;
  int32_t colorCount;
  int32_t renderOption;
};

// The eight common rows at the given defaults, in index order.
constexpr std::array<SettingRow, kCommonSettingCount> CommonRows(const CommonDefaults& d) {
  constexpr double kAnyInteger[2] = {-2147483648.0, 2147483647.0};
  return {{
      {.index = kSettingFormat,
       .name = "format",
       .meaning = "buffer format of the pixels to request or deliver",
       .type = kSettingInteger,
       .value = static_cast<double>(d.format),
       .low = 0,
       .high = kBufferFormatCount - 1,
       .control = {}},
      {.index = kSettingTransparencyMode,
       .name = "transparency",
       .meaning = "1 opaque, 2 one transparent palette entry, 4 alpha channel",
       .type = kSettingInteger,
       .value = static_cast<double>(d.transparencyMode),
       .low = kTransparencyOpaque,
       .high = kTransparencyAlpha,
       .control = {}},
      {.index = kSettingColorCount,
       .name = "colors",
       .meaning = "palette colours to ask the host for",
       .type = kSettingInteger,
       .value = static_cast<double>(d.colorCount),
       .low = 0,
       .high = 65536,
       .control = {}},
      {.index = kSettingLocalPalettes,
       .name = "local-palettes",
       .meaning = "one palette per frame instead of one for the animation",
       .type = kSettingInteger,
       .value = 0,
       .low = 0,
       .high = 1,
       .control = {}},
      {.index = kSettingHostPercent,
       .name = "host-percent",
       .meaning = "kept for the host",
       .type = kSettingReal,
       .value = 0,
       .minimum = 0,
       .maximum = 100,
       .unit = "%",
       .control = {}},
      {.index = kSettingPaletteOption,
       .name = "palette-option",
       .meaning = "passed on in palette requests",
       .type = kSettingInteger,
       .value = 4,
       .low = kAnyInteger[0],
       .high = kAnyInteger[1],
       .control = {}},
      {.index = kSettingRenderOption,
       .name = "render-option",
       .meaning = "passed on in render requests",
       .type = kSettingInteger,
       .value = static_cast<double>(d.renderOption),
       .low = kAnyInteger[0],
       .high = kAnyInteger[1],
       .control = {}},
      {.index = kSettingRenderLevel,
       .name = "render-level",
       .meaning = "passed on in render requests",
       .type = kSettingReal,
       .value = 1,
       .minimum = 0,
       .maximum = 1,
       .control = {}},
  }};
}

// A row as an import filter fills it from the file it reads: the record starts empty,
// shows on no page and, where bounds are given, carries those instead of the export's.
// The clamp range stays the export's.
constexpr SettingRow ReadRow(SettingRow row) {
  if (row.low == 0 && row.high == 0) {
    row.low = row.minimum;
    row.high = row.maximum;
  }
  row.flags = kRowStartsEmpty;
  row.control = SettingControl{};
  return row;
}
constexpr SettingRow ReadRow(const SettingRow& row, double minimum, double maximum) {
  SettingRow read = ReadRow(row);
  read.minimum = minimum;
  read.maximum = maximum;
  return read;
}

// A filter's rows: the given rows of the common settings, then the format's own.
template <size_t N>
constexpr std::array<SettingRow, kCommonSettingCount + N> FilterRows(
    const std::array<SettingRow, kCommonSettingCount>& common,
    const std::array<SettingRow, N>& own) {
  std::array<SettingRow, kCommonSettingCount + N> rows{};
  for (size_t i = 0; i < kCommonSettingCount; ++i) rows[i] = common[i];
  for (size_t i = 0; i < N; ++i) rows[kCommonSettingCount + i] = own[i];
  return rows;
}

// The common rows of an export filter, at its defaults.
template <size_t N>
constexpr auto ExportRows(const CommonDefaults& defaults, const std::array<SettingRow, N>& own) {
  return FilterRows(CommonRows(defaults), own);
}

// The common rows every import filter fills. Format, TransparencyMode and ColorCount
// follow the file; the others always take these rows' values.
inline constexpr std::array<SettingRow, kCommonSettingCount> kReadCommonRows = [] {
  std::array<SettingRow, kCommonSettingCount> rows = CommonRows({0, kTransparencyOpaque, 0, 1});
  for (SettingRow& row : rows) row = ReadRow(row);
  return rows;
}();

// The rows of an import filter: the common ones it fills, then the format's own.
template <size_t N>
constexpr auto ImportRows(const std::array<SettingRow, N>& own) {
  return FilterRows(kReadCommonRows, own);
}

// Formats without settings of their own.
inline constexpr std::array<SettingRow, 0> kNoOwnRows{};

// Stores the eight common settings of a read file of the given buffer format, by the
// rule shared by all import filters (ColorCount and TransparencyMode from the format).
void FillReadSettings(SettingValue* settings, int32_t format);
// Stores value in settings[row.index] as the row's type with the row's bounds, the way
// the filters fill their records (enabled).
void FillSetting(SettingValue* settings, const SettingRow& row, double value);

// The integer a setting holds: integers as they are, reals truncated, anything else
// gives fallback.
int32_t SettingInteger(const SettingValue& record, int32_t fallback);
double SettingReal(const SettingValue& record, double fallback);
// The same for a row's record, falling back to the row's value: values are passed on as
// the record holds them, not held to the row's range.
int32_t SettingInteger(const SettingValue* settings, const SettingRow& row);
double SettingReal(const SettingValue* settings, const SettingRow& row);

// Physical size in nanometres of pixels at dpi (pixels x 25,400,000 / dpi).
int64_t PhysicalSize(int32_t pixels, int32_t dpi);
// Physical size for the importers that multiply by 1/75 instead of dividing.
int64_t PhysicalSizeAt75(int32_t pixels);

// Zeroes a DocumentInfo the way import filters start it (offset 56 set to 1).
void StartDocumentInfo(DocumentInfo* info);
// Fills stride from format and width, resolutions (0 becomes 75) and physical sizes.
void FinishDocumentInfo(DocumentInfo* info);

// Bytes of one frame buffer of stride x height, or 0 when it would not fit in a
// host buffer size (an int32).
size_t FrameBytes(uint32_t stride, int32_t height);

// The FrameInfo of a single picture: 0.1 s and no name.
HRESULT SinglePictureFrameInfo(FrameInfo* out);

// Progress reporters on the host's sinks (none for a null sink).
ProgressReporter ProgressOf(IProgressSink* sink);
ProgressReporter ProgressOf(IDocumentSource* document);

}  // namespace kelv
