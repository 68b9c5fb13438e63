// The BMP filters' own setting after the eight common ones, as the export takes it and
// the import fills it from the file it reads.
#pragma once

#include <array>

#include "fileformats/file_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// Page 145: the radio buttons "RGB" (0) and "RLE (4 bit/8-bit only)" (1).
inline constexpr SettingRow kBmpCompressionRow = {
    .index = kCommonSettingCount,
    .name = "compression",
    .meaning = "0 uncompressed, 1 run-length encoded (4-bit and 8-bit pictures)",
    .type = kSettingInteger,
    .value = 0,
    .minimum = 0,
    .maximum = 1,
    .control = Control(kControlChoice, IDC_BMP_RGB)};
static_assert(IDC_BMP_RLE == IDC_BMP_RGB + 1, "a choice's buttons are numbered in order");

inline constexpr std::array kBmpExportRows = {kBmpCompressionRow};
// The import fills 1 for either run-length encoding, without bounds.
inline constexpr std::array kBmpImportRows = {ReadRow(kBmpCompressionRow, 0, 0)};

}  // namespace kelv
