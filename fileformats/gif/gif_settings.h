// The settings the GIF filters add to the eight common ones; the import filter fills
// them from the file it reads, the export filter writes by them.
#pragma once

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

// The rows of settings 8 to 12 (the common settings keep the file filter base's rules).
SettingRows GifSettingRows();
const SettingRow& GifRow(GifSetting setting);

}  // namespace kelv
