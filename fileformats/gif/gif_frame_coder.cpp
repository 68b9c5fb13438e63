// Encoding animation frames against reference canvases.
#include "fileformats/gif/gif_frame_coder.h"

#include <algorithm>
#include <cstring>

#include "fileformats/gif/gif_format.h"
#include "fileformats/gif/gif_lzw.h"

namespace kelv {

// Compares a frame with a reference canvas through packed 32-bit palette values, cuts out the
// rectangle that differs and compresses it as palette indices. MakeGifPalette comes first, since
// the encoder takes the pixel values, the transparent index and the code size from its result.
// EncodeGifFrame leaves the reference untouched and reports the rectangle it chose; passing that
// rectangle to DrawGifFrame or FillGifRect updates a canvas over the same area. Frames and
// canvases count rows from the bottom, while the coded sub-image runs top-down.
GifPalette MakeGifPalette(const PaletteRecord& record, bool netscapeCompatible) {
  GifPalette p;
  p.used = std::clamp(record.used, 0, 256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = record.entries[i];
    p.values[i] =
        uint32_t{e[0]} | uint32_t{e[1]} << 8 | uint32_t{e[2]} << 16 | uint32_t{e[3]} << 24;
    p.rgb[i][0] = e[2];
    p.rgb[i][1] = e[1];
    p.rgb[i][2] = e[0];
  }
  // An entry past `used` never becomes the transparent index, even with alpha 0.
  for (int i = 0; i < p.used; ++i) {
    if (record.entries[i][3] == 0) {
      p.transparent = i;
      break;
    }
  }
  // The table size rounds up to a power of two: 5 used colors give 3 bits and 8 entries, so
  // entries past `used` need values too.
  p.bits = GifBitsForColors(p.used);
  p.background = p.values[p.transparent >= 0 ? p.transparent : 0];
  if (netscapeCompatible) p.background &= 0x00FFFFFFu;
  return p;
}

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;

// Grows rect (empty when `have` is false) by position (x, r).
void Include(GifRect& rect, bool& have, uint32_t x, uint32_t r) {
  if (!have) {
    rect = GifRect{x, r, x, r};
    have = true;
    return;
  }
  rect.x0 = std::min(rect.x0, x);
  rect.x1 = std::max(rect.x1, x);
  rect.r0 = std::min(rect.r0, r);
  rect.r1 = std::max(rect.r1, r);
}

}  // namespace

GifCandidate EncodeGifFrame(const GifFrameSource& s, const uint32_t* reference, uint8_t* scratch,
                            GifEncodedFrame& out) {
  const GifPalette& palette = *s.palette;
  GifRect rect;
  bool have = false;
  for (uint32_t r = 0; r < s.height; ++r) {
    const uint8_t* line = s.indices + size_t{r} * s.stride;
    const uint32_t* ref = reference + size_t{r} * s.width;
    const uint32_t* age = s.ages ? s.ages + size_t{r} * s.width : nullptr;
    auto changed = [&](uint32_t x) {
      // An age above the frame's number counts as a change even where the values match, so the
      // rectangle still covers that pixel.
      return palette.values[line[x]] != ref[x] || (age && age[x] > s.frame);
    };
    // The row's first and last changed pixels are all the rectangle needs of it.
    uint32_t first = 0;
    while (first < s.width && !changed(first)) ++first;
    if (first == s.width) continue;
    uint32_t last = s.width - 1;
    while (!changed(last)) --last;
    // Changes at columns 3 and 9 of row 2 and at column 5 of row 4 give x0 = 3, x1 = 9, r0 = 2, r1
    // = 4.
    Include(rect, have, first, r);
    Include(rect, have, last, r);
  }
  // Nothing changed: one pixel at the bottom left.
  if (!have) rect = GifRect{0, 0, 0, 0};

  const uint32_t w = rect.width();
  const uint32_t h = rect.height();
  uint8_t* sub = scratch;
  for (uint32_t row = 0; row < h; ++row) {
    const uint32_t r = rect.r1 - row;  // top-down
    const uint8_t* line = s.indices + size_t{r} * s.stride;
    const uint32_t* ref = reference + size_t{r} * s.width;
    uint8_t* dst = sub + size_t{row} * w;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t index = line[rect.x0 + x];
      const uint32_t value = palette.values[index];
      const uint32_t seen = ref[rect.x0 + x];
      // A transparent pixel cannot show over an opaque reference.
      if ((value & kAlphaMask) == 0 && (seen & kAlphaMask) != 0) return GifCandidate::kInvalid;
      // Without a transparent entry, unchanged pixels keep their own index.
      dst[x] = palette.transparent >= 0 && seen == value ? static_cast<uint8_t>(palette.transparent)
                                                         : index;
    }
  }
  if (s.interlace) InterlaceRows(sub, w, h, sub + size_t{w} * h);
  // Nothing in `out` is touched when the reference is rejected above; on overflow the rectangle is
  // set but `length` keeps its old value.
  out.rect = rect;
  LzwOutput lzw{out.data, out.capacity};
  if (!GifLzwEncode(sub, size_t{w} * h, palette.bits, lzw)) return GifCandidate::kOverflow;
  out.length = lzw.length;
  return GifCandidate::kValid;
}

void DrawGifFrame(const GifFrameSource& s, const GifRect& rect, uint32_t* canvas) {
  for (uint32_t r = rect.r0; r <= rect.r1; ++r) {
    const uint8_t* line = s.indices + size_t{r} * s.stride;
    uint32_t* dst = canvas + size_t{r} * s.width;
    for (uint32_t x = rect.x0; x <= rect.x1; ++x) {
      const uint32_t value = s.palette->values[line[x]];
      if ((value & kAlphaMask) != 0) dst[x] = value;
    }
  }
}

void FillGifRect(uint32_t* canvas, uint32_t width, const GifRect& rect, uint32_t value) {
  for (uint32_t r = rect.r0; r <= rect.r1; ++r) {
    // x1 is inclusive and the end of std::fill is not, hence the + 1.
    std::fill(canvas + size_t{r} * width + rect.x0, canvas + size_t{r} * width + rect.x1 + 1,
              value);
  }
}

// Of 10 rows, row 1 lands at position 5, behind rows 0, 8, 4, 2 and 6. The two buffers must not
// overlap.
void InterlaceRows(uint8_t* rows, uint32_t width, uint32_t height, uint8_t* scratch) {
  for (uint32_t row = 0; row < height; ++row) {
    std::memcpy(scratch + size_t{GifInterlacedPosition(row, height)} * width,
                rows + size_t{row} * width, width);
  }
  std::memcpy(rows, scratch, size_t{width} * height);
}

}  // namespace kelv
