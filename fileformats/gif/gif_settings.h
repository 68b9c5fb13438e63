// The settings the GIF filters add to the eight common ones; the import filter fills
// them from the file it reads, the export filter writes by them.
#pragma once

#include <array>

#include "fileformats/file_filter.h"
#include "resources/resource_ids.h"
#include "server/setting_table.h"

namespace kelv {

enum GifSetting : uint32_t {
  kGifVersion = 8,  // 1 GIF89a, 0 GIF87a
  kGifInterlace = 9,
  kGifLoopForever = 10,
  kGifPlayCount = 11,
  kGifNetscapeCompatible = 12,
  kGifSettingCount = 13,
};

// The export filter's rows of settings 8 to 12 (the common settings keep the file filter
// base's rules).
inline constexpr std::array<SettingRow, 5> kGifExportRows = {{
    {.index = kGifVersion,
     .name = "version",
     .meaning = "1 writes GIF89a, 0 GIF87a (single pictures only)",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlChoice, IDC_GIF_87A)},
    {.index = kGifInterlace,
     .name = "interlace",
     .meaning = "1 stores the rows interlaced",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlChoice, IDC_GIF_NON_INTERLACED)},
    {.index = kGifLoopForever,
     .name = "loop",
     .meaning = "1 loops an animation forever, 0 plays it play-count times",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlCustom, IDC_GIF_LOOP_FOREVER)},
    {.index = kGifPlayCount,
     .name = "play-count",
     .meaning = "loop count written when loop is 0",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 65535,
     .flags = kRowStoredByControl | kRowIntegerField,
     .unit = "times",
     .control = WithRange(Field(IDC_GIF_PLAY_COUNT, 0, 1, 10), 1, 65535, 10)},
    {.index = kGifNetscapeCompatible,
     .name = "netscape-compatible",
     .meaning = "1 assumes viewers restore to transparent and never to the previous frame",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlCheck, IDC_GIF_NETSCAPE)},
}};

// The same records as the import filter fills them from the file it reads.
inline constexpr std::array<SettingRow, 5> kGifImportRows = {
    ReadRow(kGifExportRows[0]), ReadRow(kGifExportRows[1]), ReadRow(kGifExportRows[2]),
    ReadRow(kGifExportRows[3]), ReadRow(kGifExportRows[4])};

// The export row of one of the GIF settings.
constexpr const SettingRow& GifRow(GifSetting setting) {
  return kGifExportRows[setting - kGifVersion];
}

}  // namespace kelv
