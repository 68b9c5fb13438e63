// Shared pieces of the import and export filter bases: type strings, counterparts, path
// conversion, the settings a read file fills, stride and physical size, progress.
#pragma once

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

// Stores the eight common settings of a read file of the given buffer format, by the
// rule shared by all import filters (ColorCount and TransparencyMode from the format).
void FillReadSettings(SettingValue* settings, int32_t format);
// Stores the eight common settings at an export descriptor's defaults: integers for 0,
// 1, 2, 3, 5 and 6, HostPercent a real within 0..100, RenderLevel a real within 0..1.
void FillDefaultExportSettings(SettingValue* settings, const FileFilterDescriptor::Export& d);
// Marks an integer setting the way import filters fill them (bounds as given).
void FillIntegerSetting(SettingValue& record, int32_t value, int32_t minimum = 0,
                        int32_t maximum = 0);

// The integer a setting holds: integers as they are, reals truncated, anything else
// gives fallback.
int32_t SettingInteger(const SettingValue& record, int32_t fallback);
double SettingReal(const SettingValue& record, double fallback);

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
