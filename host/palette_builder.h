// Palette building for indexed exports: the colours of one or more frames, reduced to
// at most the requested count.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// PaletteMatcher's answers, remembered per colour, so that each colour of a picture is
// searched for once: opaque colours in a table of every 24-bit colour, the others in a
// direct-mapped table of recent ones.
class PaletteLookup {
 public:
  PaletteLookup(const PaletteEntry* entries, int32_t count);
  // The entry PaletteMatcher::Match gives for the (prepared) pixel.
  uint32_t Match(PaletteEntry pixel) {
    uint32_t key;
    std::memcpy(&key, &pixel, sizeof(key));
    if (pixel.alpha == 255) {
      const uint16_t known = opaque_[key & 0xFFFFFF];
      if (known != 0) return known - 1u;
    } else {
      const uint64_t slot = translucent_[Slot(key)];
      if (static_cast<uint32_t>(slot >> 32) == key && (slot & kFilled) != 0) {
        return static_cast<uint32_t>(slot) & kIndexMask;
      }
    }
    return Search(key, pixel);
  }

 private:
  // A translucent slot holds the colour in its upper half, then a filled bit and the
  // index; an opaque one the index plus one (0: not searched yet).
  static constexpr int kSlotBits = 16;
  static constexpr uint64_t kFilled = uint64_t{1} << 31;
  static constexpr uint32_t kIndexMask = 0xFFFF;
  static size_t Slot(uint32_t key) {
    // Fibonacci hashing spreads neighbouring colours over the table.
    return static_cast<size_t>((key * 0x9E3779B1u) >> (32 - kSlotBits));
  }
  uint32_t Search(uint32_t key, PaletteEntry pixel);

  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  PaletteMatcher matcher_;
  // Zero-filled by calloc, whose large blocks come as untouched pages: a picture pays
  // only for the parts of the tables its colours fall in.
  std::unique_ptr<uint16_t[], Free> opaque_;
  std::unique_ptr<uint64_t[], Free> translucent_;
};

}  // namespace kelv::host
