// Pictures drawn as text: the form the module's bitmaps and cursors are written in.
//
// A picture file holds, in this order: optional comment lines (starting with #),
// a "hotspot x y" line for cursors, a "legend" line followed by one line per colour
// ("<char> #RRGGBB description" or "<char> none description" for a transparent
// pixel), and a "pixels" line followed by the rows, one character per pixel, top row
// first. Every row has the same length; every character is in the legend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvrc {

enum class PictureKind { kBitmap, kCursor };

struct Picture {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
};

// Reads a picture from text. fileName names the file in diagnostics. Bitmaps are
// opaque (a transparent legend entry is an error) and take no hot spot; cursors
// need one inside the picture. Faults throw ScriptError with the file's line.
Picture ParsePicture(const std::string& text, const std::string& fileName, PictureKind kind);

}  // namespace kelvrc
