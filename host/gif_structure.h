// What a GIF file says about its animation beyond what an import filter reports: the
// looping extension and, per image, its rectangle, delay, disposal and transparency. For
// inspecting files; the pixels come through the import filter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::host {

struct GifImageFacts {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  bool hasControl = false;
  uint32_t delay = 0;     // hundredths of a second
  uint32_t disposal = 0;  // 0 unspecified, 1 none, 2 background, 3 previous
  bool transparent = false;
  uint32_t transparentIndex = 0;
  bool interlaced = false;
  uint32_t localEntries = 0;  // 0 without a local table
};

struct GifFacts {
  std::string version;  // "GIF87a" or "GIF89a"
  uint32_t screenWidth = 0, screenHeight = 0;
  uint32_t globalEntries = 0;
  bool hasLoop = false;
  uint32_t loopCount = 0;  // 0 loops forever
  std::vector<GifImageFacts> images;
};

// Walks the blocks of the file at path; false when it is not a GIF or its blocks break
// off before the first image.
bool ReadGifFacts(const std::string& path, GifFacts& out);

// "unspecified", "none", "background", "previous", or the number.
std::string GifDisposalName(uint32_t disposal);

}  // namespace kelv::host
