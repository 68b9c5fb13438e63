// The AVI filters' own setting after the eight common ones, as the export takes it and
// the import fills it.
#pragma once

#include <array>

#include "fileformats/file_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// Page 150: check box "Save video streams only".
inline constexpr SettingRow kAviVideoOnlyRow = {
    .index = kCommonSettingCount,
    .name = "video-only",
    .meaning = "1 saves the video stream alone, without the source's audio and MIDI",
    .type = kSettingInteger,
    .value = 0,
    .minimum = 0,
    .maximum = 1,
    .control = Control(kControlCheck, IDC_AVI_VIDEO_ONLY)};

inline constexpr std::array kAviExportRows = {kAviVideoOnlyRow};
// The import fills 0 with the upper bound 1.
inline constexpr std::array kAviImportRows = {ReadRow(kAviVideoOnlyRow, 0, 1)};

}  // namespace kelv
