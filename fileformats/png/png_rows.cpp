// Row rewrites of the PNG import.
#include "fileformats/png/png_rows.h"

#include <cmath>

namespace kelv {
namespace {

constexpr double kScreenGamma = 2.2;

uint16_t Sample16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void PutSample16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

void SpreadRow8(uint8_t* row, uint32_t width, const ColorKey& key) {
  for (uint32_t i = width; i-- > 0;) {
    const uint8_t b = row[3 * i];
    const uint8_t g = row[3 * i + 1];
    const uint8_t r = row[3 * i + 2];
    const bool clear = key.present && b == key.blue && g == key.green && r == key.red;
    uint8_t* out = row + 4 * size_t{i};
    out[0] = b;
    out[1] = g;
    out[2] = r;
    out[3] = clear ? 0 : 255;
  }
}

void SpreadRow16(uint8_t* row, uint32_t width, const ColorKey& key) {
  for (uint32_t i = width; i-- > 0;) {
    const uint8_t* in = row + 6 * size_t{i};
    const uint16_t b = Sample16(in);
    const uint16_t g = Sample16(in + 2);
    const uint16_t r = Sample16(in + 4);
    const bool clear = key.present && b == key.blue && g == key.green && r == key.red;
    uint8_t* out = row + 8 * size_t{i};
    PutSample16(out, b);
    PutSample16(out + 2, g);
    PutSample16(out + 4, r);
    PutSample16(out + 6, clear ? 0 : 65535);
  }
}

void WidenIndices2To4(uint8_t* row, uint32_t width) {
  auto index = [row](uint32_t i) -> uint8_t { return (row[i / 4] >> (6 - 2 * (i % 4))) & 3; };
  // From the end: output byte i / 2 never lies below an input byte still to be read.
  for (uint32_t i = (width + 1) & ~1u; i >= 2;) {
    i -= 2;
    const uint8_t high = index(i);
    const uint8_t low = i + 1 < width ? index(i + 1) : 0;
    row[i / 2] = static_cast<uint8_t>((high << 4) | low);
  }
}

bool GammaIsSignificant(double fileGamma) {
  return std::fabs(kScreenGamma * fileGamma - 1.0) > 0.05;
}

uint8_t CorrectPaletteByte(uint8_t value, double fileGamma) {
  const double corrected = 255.0 * std::pow(value / 255.0, 1.0 / (kScreenGamma * fileGamma));
  if (!(corrected > 0.0)) return 0;
  return corrected >= 255.0 ? 255 : static_cast<uint8_t>(corrected);
}

}  // namespace kelv
