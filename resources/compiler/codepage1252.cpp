// Unicode to code page 1252 and a strict UTF-8 decoder.
#include "resources/compiler/codepage1252.h"

#include <cstdint>

namespace kelvrc {
namespace {

// 0x80..0x9F of code page 1252; 0 marks the five unassigned positions.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

// 0x00 to 0x7F and 0xA0 to 0xFF have the same value in Unicode and in 1252, so they pass straight
// through. Code points 0x80 to 0x9F go to the table search, find no match there and give nothing.
std::optional<unsigned char> To1252(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<unsigned char>(codePoint);
  }
  for (int i = 0; i < 32; ++i) {
    // The index gives the byte: U+2122 sits at index 25 and becomes 0x99.
    if (kHighControls[i] != 0 && kHighControls[i] == codePoint) {
      return static_cast<unsigned char>(0x80 + i);
    }
  }
  return std::nullopt;
}

std::optional<char32_t> DecodeUtf8(std::string_view text, size_t* length) {
  if (text.empty()) return std::nullopt;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t count;
  char32_t value;
  if (lead < 0x80) {
    *length = 1;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    count = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads up to count bytes.
  if (text.size() < count) return std::nullopt;
  for (size_t i = 1; i < count; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // Smallest value that needs each length, indexed by count. C0 80 decodes to 0, below 0x80, and
  // is refused as overlong.
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[count] || value > 0x10FFFF) return std::nullopt;
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  *length = count;
  return value;
}

}  // namespace kelvrc
