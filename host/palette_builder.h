// Palette building for indexed exports: the colours of one or more frames, reduced to
// at most the requested count.
#pragma once

#include <cstdint>
#include <vector>

#include "host/buffer_convert.h"
#include "host/image.h"
#include "host/plugin_catalog.h"

namespace kelv::host {

// Builds at most maxColors (1 to 256) entries for the pixels of images as they render
// with the transparency mode (PrepareForMode). When the pixels have no more distinct
// colours than that, the palette holds exactly those colours; otherwise it is a
// quantized palette (libimagequant). With mode 2, transparent pixels get entry 0, of
// alpha 0, when there are any; with mode 4 entries carry alpha. Opaque entries have
// alpha 255.
Status BuildPalette(const std::vector<const Image*>& images, int32_t maxColors, int32_t mode,
                    Pixel64 background, std::vector<PaletteEntry>& out);

}  // namespace kelv::host
