// Kernel string functions of the ANSI code page.
#include <cstdint>

#include "win32/kernel.h"

namespace {

// The lower case byte of a code page 1252 letter; other bytes are unchanged.
uint8_t FoldCp1252(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 0x20);
  // Accented capitals 0xC0-0xDE pair with 0xE0-0xFE; 0xD7 (multiplication sign) is not
  // a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<uint8_t>(c + 0x20);
  switch (c) {
    case 0x8A:  // S caron
    case 0x8C:  // OE
    case 0x8E:  // Z caron
      return static_cast<uint8_t>(c + 0x10);
    case 0x9F:  // Y diaeresis
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace

extern "C" WINBASEAPI int lstrcmpiA(LPCSTR first, LPCSTR second) {
  if (!first || !second) return first ? 1 : (second ? -1 : 0);
  for (;; ++first, ++second) {
    const int a = FoldCp1252(static_cast<uint8_t>(*first));
    const int b = FoldCp1252(static_cast<uint8_t>(*second));
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}
