// Pictures as PNG bytes in memory, for the page to show.
#pragma once

#include <cstdint>
#include <string>

#include "host/image.h"

namespace kelv::host::studio {

// An 8-bit RGBA PNG of the image (channels narrowed from 16 bits).
std::string PngOfImage(const Image& image);
// An 8-bit RGBA PNG of 0xAARRGGBB pixels, rows packed top to bottom.
std::string PngOfArgb(const uint32_t* pixels, int width, int height);

}  // namespace kelv::host::studio
