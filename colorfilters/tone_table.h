// Tone tables: 65,536 16-bit entries that map one channel value to another, as the
// brightness/contrast and gamma correction filters cache them in the object.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

constexpr size_t kToneTableSize = 65536;

// A cached table and the setting value(s) it was built for.
struct ToneTable {
  TrackedArray<uint16_t> entries;
  int32_t builtFor[2] = {0, 0};

  bool Matches(int32_t a, int32_t b = 0) const {
    return entries && builtFor[0] == a && builtFor[1] == b;
  }
  // Frees the old table and allocates a new one for the given values; false when the
  // allocation fails (the table is then missing).
  bool Reallocate(int32_t a, int32_t b = 0);
};

// For every pixel with coverage m != 0: red through `red`, green through `green`, blue
// through `blue`; alpha (the coverage) stays. Pixels with m = 0 are untouched.
void MapCoveredThroughTables(const Pixel64* source, Pixel64* pixels, size_t count,
                             const uint16_t* red, const uint16_t* green, const uint16_t* blue);
// MapCoveredThroughTables for pixels that all have coverage 65535, their source read
// into `pixels` itself: the same colours, and alpha 65535.
void MapCoveredInPlace(Pixel64* pixels, size_t count, const uint16_t* red, const uint16_t* green,
                       const uint16_t* blue);

}  // namespace kelv
