// Row rewrites the PNG import does where the library does not: widening 3-channel rows
// to 4 channels with alpha from the tRNS key, 2-bit indices to nibbles, and the gamma
// correction of palette entries.
#pragma once

#include <cstdint>

namespace kelv {

// The tRNS key colour in the row's channel order (blue, green, red).
struct ColorKey {
  bool present;
  uint16_t blue;
  uint16_t green;
  uint16_t red;
};

// Spreads width 3-byte pixels at the start of row to 4 bytes each, from the last pixel
// backwards; alpha 0 where the pixel equals the key, else 255.
void SpreadRow8(uint8_t* row, uint32_t width, const ColorKey& key);
// The same for 16-bit little-endian samples: alpha 0 where all three equal the key,
// else 65,535 (always 65,535 without a key).
void SpreadRow16(uint8_t* row, uint32_t width, const ColorKey& key);
// Rewrites width 2-bit indices (first pixel in the top bits) as 4-bit indices, the first
// pixel of each byte in the high nibble; the row must hold (width + 1) / 2 bytes.
void WidenIndices2To4(uint8_t* row, uint32_t width);

// True when the library corrects pixels of a file with gamma fileGamma for a screen
// gamma of 2.2 (|2.2 x fileGamma - 1| > 0.05).
bool GammaIsSignificant(double fileGamma);
// A palette colour byte corrected the way the library corrects pixels:
// 255 x (v / 255)^(1 / (2.2 x fileGamma)), integer part.
uint8_t CorrectPaletteByte(uint8_t value, double fileGamma);

}  // namespace kelv
