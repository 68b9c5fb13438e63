// Conversion between the file filters' buffer formats and host images.
#include "host/buffer_convert.h"

#include "host/palette_builder.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelv::host {
namespace {

uint16_t Read16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// 5-bit channel to 16 bits through the 8-bit value v * 255 / 31 (rounded), so that 31
// is full white and the 8-bit reading matches the usual one.
uint16_t Widen5(uint32_t v) {
  return Widen(static_cast<uint8_t>((v * 255 + 15) / 31));
}
uint32_t Narrow5(uint16_t v) {
  return (uint32_t{v} * 31 + 32767) / 65535;
}

// Rec. 601 luma weights, the usual gray of a colour picture.
uint16_t Luma(const Pixel64& p) {
  return static_cast<uint16_t>(
      (uint64_t{p.red} * 299 + uint64_t{p.green} * 587 + uint64_t{p.blue} * 114 + 500) / 1000);
}

uint16_t Flatten(uint16_t colour, uint16_t alpha, uint16_t background) {
  return static_cast<uint16_t>(
      (uint32_t{colour} * alpha + uint32_t{background} * (65535u - alpha) + 32767u) / 65535u);
}

uint32_t Pack(const PaletteEntry& e) {
  return uint32_t{e.blue} | (uint32_t{e.green} << 8) | (uint32_t{e.red} << 16) |
         (uint32_t{e.alpha} << 24);
}

Pixel64 FromEntry(const PaletteEntry& e) {
  return Pixel64{Widen(e.blue), Widen(e.green), Widen(e.red), Widen(e.alpha)};
}

}  // namespace

Status FrameBuffer::Allocate(int32_t newFormat, int32_t newWidth, int32_t newHeight) {
  if (!IsHostFormat(newFormat)) {
    return Status::Error("buffer format " + std::to_string(newFormat) +
                         " is not one the host reads");
  }
  if (newWidth <= 0 || newHeight <= 0) {
    return Status::Error("unusable picture size " + std::to_string(newWidth) + " x " +
                         std::to_string(newHeight));
  }
  const uint64_t pixels = uint64_t(newWidth) * uint64_t(newHeight);
  const uint64_t rowBytes = (uint64_t(BufferFormatBits(newFormat)) * uint64_t(newWidth) + 7) / 8;
  const uint64_t newStride = (rowBytes + 3) & ~uint64_t{3};
  if (pixels > kMaxPixels || newStride * uint64_t(newHeight) > kMaxFrameBytes) {
    return Status::Error("picture too large (" + std::to_string(newWidth) + " x " +
                         std::to_string(newHeight) + " pixels)");
  }
  format = newFormat;
  width = newWidth;
  height = newHeight;
  stride = static_cast<uint32_t>(newStride);
  bytes.assign(static_cast<size_t>(newStride * uint64_t(newHeight)), 0);
  return {};
}

Status DecodeFrame(const FrameBuffer& buffer, Image& out) {
  const int32_t w = buffer.width;
  const int32_t h = buffer.height;
  if (!IsHostFormat(buffer.format) || w <= 0 || h <= 0 ||
      buffer.stride < BufferStride(BufferFormatBits(buffer.format), static_cast<uint32_t>(w)) ||
      buffer.bytes.size() < size_t{buffer.stride} * static_cast<size_t>(h)) {
    return Status::Error("inconsistent frame buffer");
  }
  out = Image(w, h, Uninitialised{});  // every row is written below
  const std::vector<PaletteEntry>& palette = buffer.palette;
  const PaletteEntry black{0, 0, 0, 255};
  auto entry = [&](uint32_t index) -> Pixel64 {
    return FromEntry(index < palette.size() ? palette[index] : black);
  };
  // One format decision for the whole frame; the pixel loop is made once per format.
  auto eachRow = [&](auto read) {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = buffer.Row(y);
      Pixel64* dst = &out.at(0, y);
      for (int32_t x = 0; x < w; ++x) dst[x] = read(row, x);
    }
  };
  switch (buffer.format) {
    case kBuffer1Bit:
      eachRow(
          [&](const uint8_t* row, int32_t x) { return entry((row[x >> 3] >> (7 - (x & 7))) & 1); });
      break;
    case kBuffer4Bit:
      eachRow([&](const uint8_t* row, int32_t x) {
        return entry((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
      });
      break;
    case kBuffer8Bit:
      eachRow([&](const uint8_t* row, int32_t x) { return entry(row[x]); });
      break;
    case kBuffer16BitIndexed:
      eachRow([&](const uint8_t* row, int32_t x) { return entry(Read16(row + 2 * x)); });
      break;
    case kBufferGray8:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint16_t g = Widen(row[x]);
        return Pixel64{g, g, g, 65535};
      });
      break;
    case kBuffer16Bit:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint16_t g = Read16(row + 2 * x);
        return Pixel64{g, g, g, 65535};
      });
      break;
    case kBuffer555:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint16_t v = Read16(row + 2 * x);
        return Pixel64{Widen5(v & 31), Widen5((v >> 5) & 31), Widen5((v >> 10) & 31), 65535};
      });
      break;
    case kBufferBGR24:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint8_t* p = row + 3 * x;
        return Pixel64{Widen(p[0]), Widen(p[1]), Widen(p[2]), 65535};
      });
      break;
    case kBufferBGRA32:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint8_t* p = row + 4 * x;
        return Pixel64{Widen(p[0]), Widen(p[1]), Widen(p[2]), Widen(p[3])};
      });
      break;
    case kBufferBGRA64:
      eachRow([](const uint8_t* row, int32_t x) {
        const uint8_t* p = row + 8 * x;
        return Pixel64{Read16(p), Read16(p + 2), Read16(p + 4), Read16(p + 6)};
      });
      break;
  }
  return {};
}

Pixel64 PrepareForMode(Pixel64 p, int32_t mode, Pixel64 background) {
  const Pixel64 clear{0, 0, 0, 0};
  switch (mode) {
    case 1:
      if (p.alpha == 65535) return p;
      return Pixel64{Flatten(p.blue, p.alpha, background.blue),
                     Flatten(p.green, p.alpha, background.green),
                     Flatten(p.red, p.alpha, background.red), 65535};
    case 2:
      if (p.alpha < 32768) return clear;
      return PrepareForMode(p, 1, background);
    default:
      return p;
  }
}

namespace {

// Green weighs most and blue least to the eye; alpha as much as green.
constexpr int64_t kWeightRed = 3, kWeightGreen = 4, kWeightBlue = 2, kWeightAlpha = 4;
constexpr int kCellBits = 4;  // a cell spans 16 values of each channel
constexpr size_t kCells = size_t{1} << (4 * (8 - kCellBits));

size_t CellOf(const PaletteEntry& p) {
  constexpr int s = kCellBits;
  constexpr int b = 8 - kCellBits;
  return (size_t{p.red} >> s) | ((size_t{p.green} >> s) << b) | ((size_t{p.blue} >> s) << 2 * b) |
         ((size_t{p.alpha} >> s) << 3 * b);
}

// Palettes up to this size are searched by cells; larger ones (16-bit indices) would
// make each cell too costly to build, and walk outwards in order of green instead.
constexpr int32_t kMostCellEntries = 256;

}  // namespace

PaletteMatcher::PaletteMatcher(const PaletteEntry* entries, int32_t count)
    : entries_(entries), count_(entries ? std::max(count, 0) : 0) {
  for (int32_t i = 0; i < count_; ++i) {
    if (entries_[i].alpha == 0) {
      transparent_ = i;
      break;
    }
  }
  if (count_ <= kMostCellEntries) return;
  byGreen_.resize(static_cast<size_t>(count_));
  for (int32_t i = 0; i < count_; ++i) byGreen_[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  std::stable_sort(byGreen_.begin(), byGreen_.end(), [this](uint32_t a, uint32_t b) {
    return entries_[a].green < entries_[b].green;
  });
}

uint32_t PaletteMatcher::NearestByGreen(PaletteEntry pixel) const {
  auto distance = [&](const PaletteEntry& e) {
    const int64_t db = int64_t{e.blue} - pixel.blue;
    const int64_t dg = int64_t{e.green} - pixel.green;
    const int64_t dr = int64_t{e.red} - pixel.red;
    const int64_t da = int64_t{e.alpha} - pixel.alpha;
    return kWeightRed * dr * dr + kWeightGreen * dg * dg + kWeightBlue * db * db +
           kWeightAlpha * da * da;
  };
  // Walk outwards from the pixel's green in both directions; the green term alone
  // bounds the distance, so a side stops once it cannot beat the best. Equal distances
  // go to the lower index, as a plain scan from the first entry would.
  uint32_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  auto consider = [&](uint32_t index) {
    const int64_t d = distance(entries_[index]);
    if (d < bestDistance || (d == bestDistance && index < best)) {
      bestDistance = d;
      best = index;
    }
  };
  const auto start = std::lower_bound(
      byGreen_.begin(), byGreen_.end(), pixel.green,
      [this](uint32_t index, uint8_t green) { return entries_[index].green < green; });
  ptrdiff_t up = start - byGreen_.begin();
  ptrdiff_t down = up - 1;
  const ptrdiff_t size = static_cast<ptrdiff_t>(byGreen_.size());
  while (up < size || down >= 0) {
    if (up < size) {
      const int64_t dg = int64_t{entries_[byGreen_[up]].green} - pixel.green;
      if (kWeightGreen * dg * dg > bestDistance) {
        up = size;
      } else {
        consider(byGreen_[up++]);
      }
    }
    if (down >= 0) {
      const int64_t dg = int64_t{entries_[byGreen_[down]].green} - pixel.green;
      if (kWeightGreen * dg * dg > bestDistance) {
        down = -1;
      } else {
        consider(byGreen_[down--]);
      }
    }
  }
  return best;
}

const uint32_t* PaletteMatcher::Candidates(PaletteEntry pixel, size_t* count) {
  if (cellStart_.empty()) {
    cellStart_.assign(kCells, -1);
    cellCount_.assign(kCells, 0);
  }
  const size_t cell = CellOf(pixel);
  if (cellStart_[cell] < 0) {
    // For every colour of the cell, its nearest entry is no farther than the entry whose
    // farthest point of the cell is nearest; so only entries whose nearest point of the
    // cell is within that bound can win, or tie. Kept in index order, so that a scan of
    // them settles ties as a scan of the whole palette does.
    constexpr int32_t span = (1 << kCellBits) - 1;
    const int32_t lo[4] = {pixel.red & ~span, pixel.green & ~span, pixel.blue & ~span,
                           pixel.alpha & ~span};
    constexpr int64_t weight[4] = {kWeightRed, kWeightGreen, kWeightBlue, kWeightAlpha};
    std::vector<int64_t> nearest(static_cast<size_t>(count_));
    int64_t bound = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < count_; ++i) {
      const PaletteEntry& e = entries_[i];
      const int32_t value[4] = {e.red, e.green, e.blue, e.alpha};
      int64_t near = 0, far = 0;
      for (int c = 0; c < 4; ++c) {
        const int64_t below = lo[c] - value[c], above = value[c] - (lo[c] + span);
        const int64_t gap = std::max<int64_t>({below, above, 0});
        const int64_t reach =
            std::max<int64_t>(std::abs(value[c] - lo[c]), std::abs(value[c] - (lo[c] + span)));
        near += weight[c] * gap * gap;
        far += weight[c] * reach * reach;
      }
      nearest[static_cast<size_t>(i)] = near;
      bound = std::min(bound, far);
    }
    cellStart_[cell] = static_cast<int32_t>(candidates_.size());
    for (int32_t i = 0; i < count_; ++i) {
      if (nearest[static_cast<size_t>(i)] <= bound) {
        candidates_.push_back(static_cast<uint32_t>(i));
        ++cellCount_[cell];
      }
    }
  }
  *count = cellCount_[cell];
  return candidates_.data() + cellStart_[cell];
}

uint32_t PaletteMatcher::NearestInCell(PaletteEntry pixel) {
  // The nearest of the cell's candidates; equal distances go to the lower index, as a
  // plain scan from the first entry would.
  size_t candidateCount = 0;
  const uint32_t* candidates = Candidates(pixel, &candidateCount);
  uint32_t best = 0;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (size_t k = 0; k < candidateCount; ++k) {
    const PaletteEntry& e = entries_[candidates[k]];
    const int64_t db = int64_t{e.blue} - pixel.blue;
    const int64_t dg = int64_t{e.green} - pixel.green;
    const int64_t dr = int64_t{e.red} - pixel.red;
    const int64_t da = int64_t{e.alpha} - pixel.alpha;
    const int64_t d = kWeightRed * dr * dr + kWeightGreen * dg * dg + kWeightBlue * db * db +
                      kWeightAlpha * da * da;
    if (d < bestDistance) {
      bestDistance = d;
      best = candidates[k];
    }
  }
  return best;
}

uint32_t PaletteMatcher::Match(PaletteEntry pixel) {
  if (count_ <= 0) return 0;
  if (pixel.alpha == 0 && transparent_ >= 0) return static_cast<uint32_t>(transparent_);
  // A cell's few candidates are searched faster than the answers could be looked up.
  if (count_ <= kMostCellEntries) return NearestInCell(pixel);
  const uint32_t key = Pack(pixel);
  constexpr size_t kSlots = size_t{1} << 18;
  constexpr uint64_t kUsed = uint64_t{1} << 63;
  if (cache_.empty()) cache_.assign(kSlots, 0);
  // Fibonacci hashing spreads neighbouring colours over the table.
  size_t slot = static_cast<size_t>((key * 0x9E3779B1u) >> 14) & (kSlots - 1);
  for (; cache_[slot] & kUsed; slot = (slot + 1) & (kSlots - 1)) {
    if (static_cast<uint32_t>(cache_[slot] >> 16) == key)
      return static_cast<uint32_t>(cache_[slot] & 0xFFFF);
  }
  const uint32_t best = NearestByGreen(pixel);
  if (++cached_ > kSlots / 2) {
    std::fill(cache_.begin(), cache_.end(), 0);
    cached_ = 1;
    slot = static_cast<size_t>((key * 0x9E3779B1u) >> 14) & (kSlots - 1);
  }
  cache_[slot] = kUsed | (uint64_t{key} << 16) | best;
  return best;
}

namespace {

// True when every pixel of the row is opaque (one pass the compiler vectorises).
bool RowOpaque(const Pixel64* row, int32_t width) {
  bool opaque = true;
  for (int32_t x = 0; x < width; ++x) opaque &= row[x].alpha == 65535;
  return opaque;
}

}  // namespace

Status EncodeFrame(const Image& image, const EncodeRequest& request, uint8_t* buffer, size_t size,
                   EncodeFindings* findings) {
  const int32_t format = request.format;
  if (!IsHostFormat(format)) {
    return Status::Error("buffer format " + std::to_string(format) +
                         " is not one the host renders");
  }
  if (!IsTransparencyMode(request.transparencyMode)) {
    return Status::Error("transparency mode " + std::to_string(request.transparencyMode) +
                         " is not 1, 2 or 4");
  }
  const int32_t w = image.width;
  const int32_t h = image.height;
  if (w <= 0 || h <= 0) return Status::Error("the picture is empty");
  const uint32_t stride = BufferStride(BufferFormatBits(format), static_cast<uint32_t>(w));
  if (!buffer || size < size_t{stride} * static_cast<size_t>(h)) {
    return Status::Error("the buffer is smaller than " + std::to_string(stride) + " x " +
                         std::to_string(h) + " bytes");
  }
  int32_t usable = 0;
  if (IsIndexedFormat(format)) {
    usable = request.palette ? request.paletteCount : 0;
    if (usable > static_cast<int32_t>(AddressableColors(format))) {
      usable = static_cast<int32_t>(AddressableColors(format));
    }
    if (usable <= 0) return Status::Error("an indexed format needs a palette");
  }
  PaletteLookup matcher(request.palette, usable);
  // Alpha is kept only where the format has a channel for it.
  const bool keepsAlpha =
      format == kBufferBGRA32 || format == kBufferBGRA64 || IsIndexedFormat(format);
  const int32_t mode = keepsAlpha ? request.transparencyMode : 1;

  // One format and mode decision for the whole frame; the pixel loop is made once per
  // format, and the mode that keeps every pixel as it is skips the preparation.
  const Pixel64 background = request.background;
  auto eachRow = [&](auto write) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = buffer + static_cast<size_t>(h - 1 - y) * stride;
      std::memset(row, 0, stride);
      const Pixel64* src = &image.at(0, y);
      // Every mode keeps an opaque pixel as it is.
      if (mode == 4 || RowOpaque(src, w)) {
        for (int32_t x = 0; x < w; ++x) write(row, x, src[x]);
        continue;
      }
      EncodeFindings local;
      for (int32_t x = 0; x < w; ++x) {
        const Pixel64& p = src[x];
        if (p.alpha == 65535) {
          write(row, x, p);
          continue;
        }
        local.notOpaque = true;
        local.translucent |= p.alpha != 0;
        write(row, x, PrepareForMode(p, mode, background));
      }
      if (findings) {
        findings->notOpaque |= local.notOpaque;
        findings->translucent |= local.translucent;
      }
    }
  };
  switch (format) {
    case kBuffer1Bit:
      eachRow([&](uint8_t* row, int32_t x, const Pixel64& p) {
        row[x >> 3] =
            static_cast<uint8_t>(row[x >> 3] | ((matcher.Match(ToEntry(p)) & 1) << (7 - (x & 7))));
      });
      break;
    case kBuffer4Bit:
      eachRow([&](uint8_t* row, int32_t x, const Pixel64& p) {
        const uint32_t index = matcher.Match(ToEntry(p)) & 15;
        row[x >> 1] = static_cast<uint8_t>(row[x >> 1] | ((x & 1) ? index : index << 4));
      });
      break;
    case kBuffer8Bit:
      eachRow([&](uint8_t* row, int32_t x, const Pixel64& p) {
        row[x] = static_cast<uint8_t>(matcher.Match(ToEntry(p)));
      });
      break;
    case kBuffer16BitIndexed:
      eachRow([&](uint8_t* row, int32_t x, const Pixel64& p) {
        Write16(row + 2 * x, static_cast<uint16_t>(matcher.Match(ToEntry(p))));
      });
      break;
    case kBufferGray8:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) { row[x] = Narrow(Luma(p)); });
      break;
    case kBuffer16Bit:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) { Write16(row + 2 * x, Luma(p)); });
      break;
    case kBuffer555:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) {
        Write16(row + 2 * x, static_cast<uint16_t>((Narrow5(p.red) << 10) |
                                                   (Narrow5(p.green) << 5) | Narrow5(p.blue)));
      });
      break;
    case kBufferBGR24:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) {
        uint8_t* d = row + 3 * x;
        d[0] = Narrow(p.blue);
        d[1] = Narrow(p.green);
        d[2] = Narrow(p.red);
      });
      break;
    case kBufferBGRA32:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) {
        uint8_t* d = row + 4 * x;
        d[0] = Narrow(p.blue);
        d[1] = Narrow(p.green);
        d[2] = Narrow(p.red);
        d[3] = Narrow(p.alpha);
      });
      break;
    case kBufferBGRA64:
      eachRow([](uint8_t* row, int32_t x, const Pixel64& p) {
        uint8_t* d = row + 8 * x;
        Write16(d, p.blue);
        Write16(d + 2, p.green);
        Write16(d + 4, p.red);
        Write16(d + 6, p.alpha);
      });
      break;
  }
  return {};
}

}  // namespace kelv::host
