// Palettes for the matcher tests and the answer every matcher must give.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "host/buffer_convert.h"

namespace kelv::test {

// The nearest entry by a scan of the whole palette, lower index on a tie: what a matcher
// must give, however it searches.
inline uint32_t NearestByScan(const std::vector<host::PaletteEntry>& palette,
                              host::PaletteEntry p) {
  uint32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (uint32_t i = 0; i < palette.size(); ++i) {
    const host::PaletteEntry& e = palette[i];
    const int64_t dr = e.red - p.red, dg = e.green - p.green, db = e.blue - p.blue,
                  da = e.alpha - p.alpha;
    const int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db + 4 * da * da;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// size random entries, a third of them translucent, and (above 4 entries) the last a
// repeat of the middle one, so that ties occur.
inline std::vector<host::PaletteEntry> RandomPalette(size_t size, std::mt19937& random) {
  std::vector<host::PaletteEntry> palette(size);
  for (auto& e : palette) {
    const uint32_t bits = random();
    e = host::PaletteEntry{uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                           uint8_t(random() % 3 ? 255 : bits >> 24)};
  }
  if (size > 4) palette[size - 1] = palette[size / 2];
  return palette;
}

}  // namespace kelv::test
