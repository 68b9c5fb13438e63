// The JPEG filters' own settings after the eight common ones, as the export takes them
// and the import fills them.
#pragma once

#include <array>

#include "fileformats/file_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// Page 103: the quality slider (page size 10) with its value label.
inline constexpr SettingRow kJpegQualityRow = {
    .index = kCommonSettingCount,
    .name = "quality",
    .meaning = "compression quality, higher keeps more detail",
    .type = kSettingInteger,
    .value = 75,
    .minimum = 1,
    .maximum = 100,
    .flags = kRowStoredByControl,
    .control = WithLabel(Slider(IDC_JPG_QUALITY, 10), IDC_JPG_QUALITY_LABEL, 0, 0, 0)};

// Page 103: the radio buttons "Sequential" (0) and "Progressive" (1).
inline constexpr SettingRow kJpegProgressiveRow = {
    .index = kCommonSettingCount + 1,
    .name = "progressive",
    .meaning = "0 sequential, 1 progressive encoding",
    .type = kSettingInteger,
    .value = 0,
    .minimum = 0,
    .maximum = 1,
    .control = Control(kControlChoice, IDC_JPG_SEQUENTIAL)};
static_assert(IDC_JPG_PROGRESSIVE == IDC_JPG_SEQUENTIAL + 1,
              "a choice's buttons are numbered in order");

inline constexpr std::array kJpegExportRows = {kJpegQualityRow, kJpegProgressiveRow};
// The import reports the host's default quality (the file's own is not detected), with
// bounds 0 and 100, and sequential encoding.
inline constexpr std::array kJpegImportRows = {ReadRow(kJpegQualityRow, 0, 100),
                                               ReadRow(kJpegProgressiveRow)};

}  // namespace kelv
