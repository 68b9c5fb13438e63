// The PNG filters' own setting after the eight common ones, as the export takes it and
// the import fills it from the file it reads.
#pragma once

#include <array>

#include "fileformats/file_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// Page 149: the radio buttons "Non-interlaced" (0) and "Interlaced" (1).
inline constexpr SettingRow kPngInterlaceRow = {
    .index = kCommonSettingCount,
    .name = "interlace",
    .meaning = "0 none, 1 Adam7 interlacing",
    .type = kSettingInteger,
    .value = 0,
    .minimum = 0,
    .maximum = 1,
    .control = Control(kControlChoice, IDC_PNG_NON_INTERLACED)};
static_assert(IDC_PNG_INTERLACED == IDC_PNG_NON_INTERLACED + 1,
              "a choice's buttons are numbered in order");

inline constexpr std::array kPngExportRows = {kPngInterlaceRow};
// The import fills the file's interlace method, without bounds.
inline constexpr std::array kPngImportRows = {ReadRow(kPngInterlaceRow, 0, 0)};

}  // namespace kelv
