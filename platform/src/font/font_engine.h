// Text through FreeType and fontconfig: resolving a LOGFONTA to a font file and pixel
// size, its metrics, and cached glyph bitmaps. All functions lock one font mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win32/gdi_text.h"

namespace kelv::font {

struct Glyph {
  int advance = 0;  // pixels
  int left = 0;     // bitmap offset from the pen position
  int top = 0;      // bitmap top above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, 0..255
};

class Font {
 public:
  virtual ~Font() = default;
  virtual const TEXTMETRICA& Metrics() const = 0;
  // Advance of one character (a Unicode code point), in pixels.
  virtual int Advance(uint32_t codepoint) = 0;
  // The glyph of a code point; never null (a missing glyph gives the font's box).
  virtual const Glyph& GlyphOf(uint32_t codepoint) = 0;
  virtual const std::string& File() const = 0;
  virtual int FaceIndex() const = 0;
  virtual const std::string& Family() const = 0;
  virtual bool Underline() const = 0;
  virtual bool StrikeOut() const = 0;
};

// The font for a logical font, shared between equal requests. Falls back to any sans
// serif face fontconfig has; null only when FreeType has no usable font at all.
std::shared_ptr<Font> Resolve(const LOGFONTA& logFont);
// The family name fontconfig is asked for in place of a Windows face name.
std::string SubstituteFamily(const char* faceName);
// The Unicode code point of a code page 1252 byte.
uint32_t Cp1252ToUnicode(unsigned char c);
// Pixel height of the em for a logical height at 96 dpi (negative: character height).
int PixelsPerEm(const LOGFONTA& logFont, int unitsPerEm, int winAscent, int winDescent);

}  // namespace kelv::font
