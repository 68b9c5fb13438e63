// Encoding one frame of an animation against a reference canvas: the changed rectangle,
// the sub-image with unchanged pixels made transparent, and its LZW data. Canvases hold
// one 32-bit value (blue, green, red, alpha) per pixel at the positions of the bottom-up
// frame buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/file_records.h"

namespace kelv {

// A frame's palette as the writers use it.
struct GifPalette {
  uint32_t values[256] = {};  // blue | green << 8 | red << 16 | alpha << 24
  uint8_t rgb[256][3] = {};   // the table as written, 2^bits entries
  int32_t used = 0;
  int32_t transparent = -1;  // the first used entry with alpha 0, -1 for none
  uint32_t bits = 2;         // code size and table size bits
  uint32_t background = 0;   // what "restore to background" shows
};

// The palette record's first `used` entries (0..256); with netscapeCompatible the
// background's alpha byte is cleared.
GifPalette MakeGifPalette(const PaletteRecord& record, bool netscapeCompatible);

// A rectangle of buffer positions: columns x0..x1 and buffer rows r0..r1, inclusive.
struct GifRect {
  uint32_t x0 = 0, r0 = 0, x1 = 0, r1 = 0;
  uint32_t width() const { return x1 - x0 + 1; }
  uint32_t height() const { return r1 - r0 + 1; }
};

struct GifFrameSource {
  const uint8_t* indices;  // the rendered frame, bottom-up rows at stride
  uint32_t stride;
  uint32_t width;
  uint32_t height;
  const GifPalette* palette;
  const uint32_t* ages;  // transparency-age map, null for single pictures
  uint32_t frame;        // the frame's number (against the ages)
  bool interlace;
};

// One encoded candidate: its rectangle and its image data (code-size byte, sub-blocks,
// terminator) in `data`.
struct GifEncodedFrame {
  GifRect rect;
  uint8_t* data = nullptr;  // owned by the caller, capacity bytes
  size_t capacity = 0;
  size_t length = 0;
};

enum class GifCandidate { kValid, kInvalid, kOverflow };

// Encodes source against reference into out, using scratch (width x height bytes) for
// the sub-image.
GifCandidate EncodeGifFrame(const GifFrameSource& source, const uint32_t* reference,
                            uint8_t* scratch, GifEncodedFrame& out);

// Draws an encoded frame's rectangle of source into canvas: pixels whose entry is
// transparent leave it, the others set their entry's value.
void DrawGifFrame(const GifFrameSource& source, const GifRect& rect, uint32_t* canvas);

// Fills rect of canvas with value.
void FillGifRect(uint32_t* canvas, uint32_t width, const GifRect& rect, uint32_t value);

// Reorders rows (top-down, width bytes each) into interlaced order, through scratch.
void InterlaceRows(uint8_t* rows, uint32_t width, uint32_t height, uint8_t* scratch);

}  // namespace kelv
