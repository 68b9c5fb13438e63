// Pixel buffers in the file filters' BufferFormat layouts (rows bottom-up, each padded
// to a multiple of 4 bytes) and their conversion to and from host images.
#pragma once

#include <cstdint>
#include <vector>

#include "host/image.h"
#include "host/plugin_catalog.h"
#include "server/file_records.h"

namespace kelv::host {

// A palette entry as file filters exchange it.
struct PaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t alpha = 0;
  bool operator==(const PaletteEntry&) const = default;
};
static_assert(sizeof(PaletteEntry) == 4);

// The largest frame buffer the host allocates for a filter (bytes), and the largest
// picture it accepts (pixels: its host image takes 8 bytes a pixel).
constexpr uint64_t kMaxFrameBytes = uint64_t{1} << 30;
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// Formats 0 to 3 hold palette indices.
constexpr bool IsIndexedFormat(int32_t format) {
  return format >= 0 && format <= 3;
}
// The formats the host converts: 0 to 9 (10 and 11 are not used by file filters).
constexpr bool IsHostFormat(int32_t format) {
  return format >= 0 && format <= 9;
}
// Palette size an indexed format can address: 2, 16, 256, 65,536.
constexpr uint32_t AddressableColors(int32_t format) {
  return IsIndexedFormat(format) ? (1u << BufferFormatBits(format)) : 0u;
}

// One frame in a filter's layout, with its palette for indexed formats.
struct FrameBuffer {
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> bytes;
  std::vector<PaletteEntry> palette;

  // Sizes the buffer for a format and picture size (zero-filled); an error when the
  // format is not one the host converts or the buffer would be too large.
  Status Allocate(int32_t format, int32_t width, int32_t height);
  // The bytes of picture row y (0 = top), which is buffer row height - 1 - y.
  uint8_t* Row(int32_t y) { return bytes.data() + static_cast<size_t>(height - 1 - y) * stride; }
  const uint8_t* Row(int32_t y) const {
    return bytes.data() + static_cast<size_t>(height - 1 - y) * stride;
  }
};

// Converts a frame buffer into a host image, alpha as the buffer holds it. Indices
// beyond the palette read as opaque black.
Status DecodeFrame(const FrameBuffer& buffer, Image& out);

// What a pixel becomes for a transparency mode: 1 opaque (flattened over background),
// 2 binary (alpha below one half becomes fully transparent, the rest opaque),
// 4 alpha kept (with the colour of transparent pixels). Modes 1 and 2 give opaque
// pixels, and 0, 0, 0, 0 for the pixels mode 2 makes transparent.
Pixel64 PrepareForMode(Pixel64 pixel, int32_t mode, Pixel64 background);
constexpr bool IsTransparencyMode(int32_t mode) {
  return mode == 1 || mode == 2 || mode == 4;
}

// The 8-bit palette key of a prepared pixel.
inline PaletteEntry ToEntry(const Pixel64& p) {
  return PaletteEntry{Narrow(p.blue), Narrow(p.green), Narrow(p.red), Narrow(p.alpha)};
}

struct EncodeRequest {
  int32_t format = kBufferBGRA32;
  int32_t transparencyMode = 4;
  Pixel64 background{65535, 65535, 65535, 65535};
  // Indexed formats: the entries to choose from (at most the format's addressable count
  // of them are used).
  const PaletteEntry* palette = nullptr;
  int32_t paletteCount = 0;
};

// What a rendering that does not keep alpha (a mode other than 4, or a format without an
// alpha channel or palette) met on its way: pixels that are not opaque, and among them
// pixels neither opaque nor clear.
struct EncodeFindings {
  bool notOpaque = false;
  bool translucent = false;
};

// Writes the image into buffer in the request's format, bottom-up rows of
// BufferStride() bytes with zero padding; the buffer must hold stride x height bytes.
// Indexed formats take each pixel's nearest palette entry; with mode 2 transparent
// pixels take the first entry whose alpha is 0. Format 5 is 16-bit gray, little-endian.
// With findings, what the rendering changed of the transparency is noted there (nothing
// where the mode keeps alpha).
Status EncodeFrame(const Image& image, const EncodeRequest& request, uint8_t* buffer, size_t size,
                   EncodeFindings* findings = nullptr);

// Finds nearest palette entries, remembering the answers.
class PaletteMatcher {
 public:
  PaletteMatcher(const PaletteEntry* entries, int32_t count);
  // The index of the entry nearest to the (prepared) pixel; transparent pixels take the
  // first entry of alpha 0 when there is one.
  uint32_t Match(PaletteEntry pixel);

 private:
  // The entries that can be nearest to some colour of a cell (16 values a channel in all
  // four channels), built when a pixel first falls in it.
  const uint32_t* Candidates(PaletteEntry pixel, size_t* count);
  uint32_t NearestInCell(PaletteEntry pixel);
  // For large palettes: a walk outwards from the pixel's green, in order of green.
  uint32_t NearestByGreen(PaletteEntry pixel) const;

  const PaletteEntry* entries_;
  int32_t count_;
  int32_t transparent_ = -1;
  // Per cell: where its candidates start in candidates_, and how many (-1: not built).
  std::vector<int32_t> cellStart_;
  std::vector<uint32_t> cellCount_;
  std::vector<uint32_t> candidates_;
  std::vector<uint32_t> byGreen_;  // large palettes: entry indices in order of green
  // Answers so far: open addressing, a slot holds a used bit, the packed pixel and the
  // index; emptied when half full, so that it stays small and fast.
  std::vector<uint64_t> cache_;
  size_t cached_ = 0;
};

}  // namespace kelv::host
