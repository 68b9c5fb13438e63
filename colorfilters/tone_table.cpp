// Tone tables.
#include "colorfilters/tone_table.h"

namespace kelv {

// Keeps a cached table tied to its settings and applies three such tables to pixels. Reallocate
// drops the old table before allocating, and a failed allocation leaves entries null, so Matches
// fails even though builtFor holds the new values.
bool ToneTable::Reallocate(int32_t a, int32_t b) {
  entries.reset();
  builtFor[0] = a;
  builtFor[1] = b;
  entries = AllocateTracked<uint16_t>(kToneTableSize);
  return entries != nullptr;
}

void MapCoveredThroughTables(const Pixel64* source, Pixel64* pixels, size_t count,
                             const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    if (p.alpha == 0) continue;
    const Pixel64& s = source[i];
    p.red = red[s.red];
    p.green = green[s.green];
    p.blue = blue[s.blue];
  }
}

void MapCoveredInPlace(Pixel64* pixels, size_t count, const uint16_t* red, const uint16_t* green,
                       const uint16_t* blue) {
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    // Each 16-bit channel is a valid index into 65,536 entries.
    p = Pixel64{blue[p.blue], green[p.green], red[p.red], 65535};
  }
}

}  // namespace kelv
