// Row rewrites of the PNG import.
#include "fileformats/png/png_rows.h"

#include <cmath>

namespace kelv {
namespace {

// Gamma values as the library holds them: units of 1/100,000, rounded.
constexpr double kGammaUnit = 100000.0;
double Fixed(double gamma) {
  return std::floor(gamma * kGammaUnit + 0.5);
}

uint16_t Sample16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void PutSample16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void SpreadRow16(uint8_t* row, uint32_t width) {
  // Pixel i is read at 6 * i and written at 8 * i, so going backwards never overwrites a pixel
  // still to be read. The two ranges can overlap for the same pixel, hence the samples are all
  // loaded before the first store.
  for (uint32_t i = width; i-- > 0;) {
    const uint8_t* in = row + 6 * size_t{i};
    const uint16_t b = Sample16(in);
    const uint16_t g = Sample16(in + 2);
    const uint16_t r = Sample16(in + 4);
    uint8_t* out = row + 8 * size_t{i};
    PutSample16(out, b);
    PutSample16(out + 2, g);
    PutSample16(out + 4, r);
    PutSample16(out + 6, 65535);
  }
}

void WidenIndices2To4(uint8_t* row, uint32_t width) {
  auto index = [row](uint32_t i) -> uint8_t { return (row[i / 4] >> (6 - 2 * (i % 4))) & 3; };
  // From the end: output byte i / 2 never lies below an input byte still to be read.
  for (uint32_t i = (width + 1) & ~1u; i >= 2;) {
    // An odd width is rounded up, so its last index is paired with 0: for width 5 the loop starts
    // by writing byte 2 from index 4 and a zero nibble.
    i -= 2;
    const uint8_t high = index(i);
    const uint8_t low = i + 1 < width ? index(i + 1) : 0;
    row[i / 2] = static_cast<uint8_t>((high << 4) | low);
  }
}

bool GammaIsSignificant(double fileGamma) {
  // A file gamma of 0.45455 gives 45455 x 2.2 = 100001, one unit from 100000 and not significant;
  // 1.0 gives 220000.
  const double product = std::floor(Fixed(fileGamma) * Fixed(kPngScreenGamma) / kGammaUnit + 0.5);
  return std::fabs(product - kGammaUnit) > 0.05 * kGammaUnit;
}

uint8_t CorrectPaletteByte(uint8_t value, double fileGamma) {
  if (value == 0 || value == 255) return value;
  const double file = Fixed(fileGamma);
  if (!(file > 0.0)) return value;
  // For file gamma 1.0 this is 45455 units, exponent 0.45455, which takes value 128 to 186.
  const double exponent = std::floor(1e15 / file / Fixed(kPngScreenGamma) + 0.5) / kGammaUnit;
  const double corrected = std::floor(255.0 * std::pow(value / 255.0, exponent) + 0.5);
  if (!(corrected > 0.0)) return 0;
  return corrected >= 255.0 ? 255 : static_cast<uint8_t>(corrected);
}

}  // namespace kelv
