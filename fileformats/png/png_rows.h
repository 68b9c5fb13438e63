// Row rewrites the PNG import does where the library does not: widening 16-bit
// 3-channel rows to 4 channels, 2-bit indices to nibbles, and the gamma correction of
// palette entries.
#pragma once

#include <cstdint>

namespace kelv {

// The screen gamma the import corrects for.
constexpr double kPngScreenGamma = 2.2;

// Spreads width pixels of three 16-bit little-endian samples at the start of row to
// four, from the last pixel backwards, with alpha 65,535.
void SpreadRow16(uint8_t* row, uint32_t width);
// Rewrites width 2-bit indices (first pixel in the top bits) as 4-bit indices, the first
// pixel of each byte in the high nibble; the row must hold (width + 1) / 2 bytes.
void WidenIndices2To4(uint8_t* row, uint32_t width);

// True when the library corrects pixels of a file with gamma fileGamma for the screen
// gamma (their product, both in units of 1/100,000 as the library holds them, is
// further than 0.05 from 1).
bool GammaIsSignificant(double fileGamma);
// A palette colour byte corrected exactly as the library corrects the same byte of an
// 8-bit RGB file: the exponent 1 / (screen gamma x fileGamma) rounded to units of
// 1/100,000, then 255 x (v / 255)^exponent rounded to the nearest; 0 and 255 stay.
uint8_t CorrectPaletteByte(uint8_t value, double fileGamma);

}  // namespace kelv
