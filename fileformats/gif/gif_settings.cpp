// The GIF filters' own settings.
#include "fileformats/gif/gif_settings.h"

#include "resources/resource_ids.h"

namespace kelv {
namespace {

// Describes each GIF setting in one constant table, giving its default, range and dialog control,
// and hands it out whole through GifSettingRows or one row at a time through GifRow. The rows
// stand in the order of their setting numbers, without gaps from kGifVersion on, because GifRow
// computes the position and does not search by index.
constexpr SettingRow kRows[] = {
    {.index = kGifVersion,
     .name = "version",
     .meaning = "1 writes GIF89a, 0 GIF87a (single pictures only)",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlChoice, IDC_GIF_89A)},
    {.index = kGifInterlace,
     .name = "interlace",
     .meaning = "1 stores the rows interlaced",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlChoice, IDC_GIF_INTERLACED)},
    {.index = kGifLoopForever,
     .name = "loop",
     .meaning = "1 loops an animation forever, 0 plays it play-count times",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlChoice, IDC_GIF_LOOP_FOREVER)},
    {.index = kGifPlayCount,
     .name = "play-count",
     .meaning = "loop count written when loop is 0",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 1,
     .maximum = 65535,
     .unit = "times",
     .control = Control(kControlCustom, IDC_GIF_PLAY_COUNT)},
    {.index = kGifNetscapeCompatible,
     .name = "netscape-compatible",
     .meaning = "1 assumes viewers restore to transparent and never to the previous frame",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .control = Control(kControlCheck, IDC_GIF_NETSCAPE)},
};

}  // namespace

SettingRows GifSettingRows() {
  return kRows;
}

const SettingRow& GifRow(GifSetting setting) {
  // kGifPlayCount is 11 and kGifVersion 8, so it picks entry 3. The argument must be one of the
  // settings 8 to 12; kGifSettingCount is a bound and has no row.
  return kRows[setting - kGifVersion];
}

}  // namespace kelv
