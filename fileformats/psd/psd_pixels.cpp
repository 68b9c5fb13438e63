// Pixels of a layered picture file.
#include "fileformats/psd/psd_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fileformats/psd/psd_packbits.h"

namespace kelv::psd {
namespace {

// Where a channel's rows are and how to read the samples of a column window of one.
class ChannelRows {
 public:
  // The columns are those of a whole stored row, not of the window wanted, because raw row offsets
  // are multiples of them. SetRaw or SetPackBits, whichever matches the compression, must succeed
  // before Row is called; Row takes anything but raw as run-length data.
  ChannelRows(Source& source, uint16_t compression, uint32_t columns, uint32_t sampleBytes)
      : source_(source),
        compression_(compression),
        rowBytes_(uint64_t{columns} * sampleBytes),
        sampleBytes_(sampleBytes) {}

  // Raw rows one after another from offset, none past end.
  bool SetRaw(uint64_t offset, uint32_t rows, uint64_t end) {
    rawStart_ = offset;
    if (offset > end) return false;
    // Dividing avoids a product that could overflow, and rounding down loses nothing: with 100
    // bytes left and 3 rows, 33 bytes a row fit and 34 would need 102. No rows means no division.
    return rows == 0 || rowBytes_ <= (end - offset) / rows;
  }
  // Run-length rows: their byte counts, and the offset of the first row's data.
  bool SetPackBits(const uint16_t* counts, uint32_t rows, uint64_t dataStart, uint64_t end) {
    // One entry more than there are rows, so the last is the end of the data. Counts 5 and 3 from
    // offset 100 give 100, 105 and 108, and only 108 has to be compared with end.
    offsets_.resize(size_t{rows} + 1);
    offsets_[0] = dataStart;
    for (uint32_t r = 0; r < rows; ++r) offsets_[r + 1] = offsets_[r] + counts[r];
    // Kept as a pointer, not copied: the caller's counts must outlive the calls to Row.
    counts_ = counts;
    return offsets_[rows] <= end;
  }

  // Samples of columns first .. first + count - 1 of row r, in host order.
  bool Row(uint32_t r, uint32_t first, uint32_t count, std::vector<uint16_t>& out) {
    const size_t bytes = size_t{count} * sampleBytes_;
    // Zeroed for each row because DecodePackBits leaves bytes no run reached as they were. A
    // run-length row that ends early therefore yields zero samples, not an error or the previous
    // row's values.
    window_.assign(bytes, 0);
    if (compression_ == kCompressionRaw) {
      if (!source_.ReadAt(rawStart_ + r * rowBytes_ + uint64_t{first} * sampleBytes_,
                          window_.data(), bytes)) {
        return false;
      }
    } else {
      packed_.resize(counts_[r]);
      if (!source_.ReadAt(offsets_[r], packed_.data(), packed_.size())) return false;
      DecodePackBits(packed_.data(), packed_.size(), size_t{first} * sampleBytes_, window_.data(),
                     bytes);
    }
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      out[i] = sampleBytes_ == 1 ? window_[i] : ReadU16(&window_[2 * size_t{i}]);
    }
    return true;
  }

 private:
  Source& source_;
  uint16_t compression_;
  uint64_t rowBytes_;
  uint32_t sampleBytes_;
  uint64_t rawStart_ = 0;
  const uint16_t* counts_ = nullptr;
  std::vector<uint64_t> offsets_;
  // Scratch space for Row, held here so that its storage is reused from row to row.
  std::vector<uint8_t> window_;
  std::vector<uint8_t> packed_;
};

// What a channel does to a pixel.
enum class Role { kNone, kAlpha, kMask, kGray, kRed, kGreen, kBlue, kBlack, kIndex };

// Ids without a role give kNone, and ComposeLayer then skips the channel without reading it. The
// first three CMYK planes go straight to red, green and blue: stored inverted, a high value
// already means little ink and a bright colour.
Role RoleOf(uint16_t mode, int16_t id) {
  if (id == kChannelTransparency) return Role::kAlpha;
  if (id == kChannelUserMask) return Role::kMask;
  if (mode == kModeGrayscale) return id == 0 ? Role::kGray : Role::kNone;
  if (mode == kModeRgb || mode == kModeCmyk) {
    if (id == 0) return Role::kRed;
    if (id == 1) return Role::kGreen;
    if (id == 2) return Role::kBlue;
    if (id == 3 && mode == kModeCmyk) return Role::kBlack;
  }
  return Role::kNone;
}

// Blue, green, red, alpha samples of one pixel at depth 8 or 16.
template <typename Sample>
void Apply(Sample* p, Role role, uint32_t v) {
  // The complement is computed as an int, so the cast back is what makes this 255 or 65,535.
  constexpr uint32_t kMax = Sample(~Sample{0});
  switch (role) {
    case Role::kAlpha:
      p[3] = static_cast<Sample>(v);
      break;
    case Role::kMask:
      // Scales the alpha already there, so the transparency channel, which overwrites it, has to
      // be applied first. Mask 128 over alpha 128 gives 16384 / 255 = 64. At 16 bits the largest
      // product, 65,535 squared, still fits 32 bits.
      p[3] = static_cast<Sample>(v * p[3] / kMax);
      break;
    case Role::kGray:
      p[0] = p[1] = p[2] = static_cast<Sample>(v);
      break;
    case Role::kRed:
      p[2] = static_cast<Sample>(v);
      break;
    case Role::kGreen:
      p[1] = static_cast<Sample>(v);
      break;
    case Role::kBlue:
      p[0] = static_cast<Sample>(v);
      break;
    case Role::kBlack:
      // The stored ink values are inverted: black darkens by subtraction.
      for (int c = 0; c < 3; ++c) {
        // Works on colours already placed, so black must come after them. At depth 8, black 200
        // and colour 100 give 300 - 255 = 45, while 100 and 100 stay at or below 255 and give 0;
        // without the comparison the unsigned difference would wrap.
        p[c] = static_cast<Sample>(v + p[c] > kMax ? v + p[c] - kMax : 0);
      }
      break;
    case Role::kNone:
    case Role::kIndex:
      break;
  }
}

// A rectangle clipped to the canvas, in the rectangle's own rows and columns.
struct Clip {
  uint32_t firstRow = 0;
  uint32_t rows = 0;
  uint32_t firstColumn = 0;
  uint32_t columns = 0;
};

// Works in 64 bits so that negative layer edges compare properly with the unsigned canvas size. A
// rectangle from column -10 to 50 on a canvas 30 wide gives firstColumn 10 and columns 30. Nothing
// in common gives all zeros, which makes the callers' loops do nothing.
Clip ClipToCanvas(const Rect& rect, uint32_t width, uint32_t height) {
  Clip clip;
  if (rect.Empty()) return clip;
  const int64_t top = std::max<int64_t>(rect.top, 0);
  const int64_t left = std::max<int64_t>(rect.left, 0);
  const int64_t bottom = std::min<int64_t>(rect.bottom, height);
  const int64_t right = std::min<int64_t>(rect.right, width);
  if (top >= bottom || left >= right) return clip;
  clip.firstRow = static_cast<uint32_t>(top - rect.top);
  clip.rows = static_cast<uint32_t>(bottom - top);
  clip.firstColumn = static_cast<uint32_t>(left - rect.left);
  clip.columns = static_cast<uint32_t>(right - left);
  return clip;
}

template <typename Sample>
Sample* PixelAt(const Canvas& canvas, int64_t x, int64_t y) {
  // Canvas row 0 is the last in memory: with height 10, y = 0 lands in buffer row 9. There is no
  // range check here, so x and y must already be clipped. The offset of 4 per pixel counts
  // samples, not bytes.
  uint8_t* row =
      canvas.pixels + size_t{canvas.height - 1 - static_cast<uint32_t>(y)} * canvas.stride;
  return reinterpret_cast<Sample*>(row) + 4 * static_cast<size_t>(x);
}

// Reads the window of every row of a channel that lands on the canvas and applies it.
template <typename Sample>
bool PlaceChannel(ChannelRows& rows, const Rect& rect, Role role, const Canvas& canvas) {
  const Clip clip = ClipToCanvas(rect, canvas.width, canvas.height);
  std::vector<uint16_t> samples;
  // r counts rows of the rectangle, as Row expects, and adding rect.top gives the canvas row: with
  // top at -5 the loop starts at r = 5, which is y = 0. Rows and columns off the canvas are never
  // delivered. A failing row leaves the earlier ones in place.
  for (uint32_t r = clip.firstRow; r < clip.firstRow + clip.rows; ++r) {
    if (!rows.Row(r, clip.firstColumn, clip.columns, samples)) return false;
    const int64_t y = int64_t{rect.top} + r;
    for (uint32_t i = 0; i < clip.columns; ++i) {
      Apply(PixelAt<Sample>(canvas, int64_t{rect.left} + clip.firstColumn + i, y), role,
            samples[i]);
    }
  }
  return true;
}

// Sets every sample of one kind (3: alpha) inside a clipped rectangle.
template <typename Sample>
void FillAlpha(const Canvas& canvas, const Rect& rect, Sample value) {
  const Clip clip = ClipToCanvas(rect, canvas.width, canvas.height);
  for (uint32_t r = 0; r < clip.rows; ++r) {
    for (uint32_t i = 0; i < clip.columns; ++i) {
      PixelAt<Sample>(canvas, int64_t{rect.left} + clip.firstColumn + i,
                      int64_t{rect.top} + clip.firstRow + r)[3] = value;
    }
  }
}

template <typename Sample>
PixelStatus ComposeLayer(Source& source, const Document& document, const Layer& layer,
                         const Canvas& canvas, const ProgressReporter& progress) {
  const uint32_t sampleBytes = sizeof(Sample);
  // Must precede the channels: the mask multiplies the alpha it finds, and a layer without a
  // transparency channel would otherwise keep the zeros of the cleared canvas.
  FillAlpha<Sample>(canvas, layer.rect, Sample(~Sample{0}));
  const size_t n = layer.channels.size();
  for (size_t i = 0; i < n; ++i) {
    const Channel& c = layer.channels[i];
    const Role role = RoleOf(document.header.mode, c.id);
    if (role != Role::kNone) {
      // The mask has its own rectangle, which also sets the length of its stored rows. Without a
      // mask the empty rectangle makes the channel change no pixel.
      const Rect rect =
          c.id == kChannelUserMask ? (layer.hasMask ? layer.mask : Rect{}) : layer.rect;
      const uint64_t end = c.offset + c.length;
      ChannelRows rows(source, c.compression, rect.Columns(), sampleBytes);
      std::vector<uint16_t> counts;
      bool ready = false;
      if (c.compression == kCompressionRaw) {
        ready = rows.SetRaw(c.offset + 2, rect.Rows(), end);
      } else {
        // Checked against the channel's length before the counts are allocated.
        const uint64_t countBytes = uint64_t{rect.Rows()} * 2;
        // The subtraction is unsigned, so it needs a channel length of at least 2, the size of the
        // compression word.
        if (countBytes <= c.length - 2) {
          std::vector<uint8_t> raw(countBytes);
          if (source.ReadAt(c.offset + 2, raw.data(), raw.size())) {
            counts.resize(rect.Rows());
            for (size_t r = 0; r < counts.size(); ++r) counts[r] = ReadU16(&raw[2 * r]);
            // Row data follows the word and the counts: 10 rows take 20 bytes of counts, so the
            // data starts 22 bytes after the channel's offset.
            ready = rows.SetPackBits(counts.data(), rect.Rows(), c.offset + 2 + countBytes, end);
          }
        }
      }
      if (!ready || !PlaceChannel<Sample>(rows, rect, role, canvas)) return PixelStatus::kReadError;
    }
    // Skipped channels count as well, so the last report is 1.0 whatever the layer holds. A
    // negative answer stops the work with the canvas partly filled.
    if (progress(static_cast<float>(i + 1) / static_cast<float>(n)) < 0) {
      return PixelStatus::kCancelled;
    }
  }
  return PixelStatus::kOk;
}

// The merged image: the planes of the first channels, opaque.
template <typename Sample>
PixelStatus ComposeMerged(Source& source, const Document& document, uint16_t compression,
                          const Canvas& canvas, const ProgressReporter& progress) {
  const Header& h = document.header;
  const uint32_t sampleBytes = sizeof(Sample);
  const uint64_t size = source.Size();
  const uint64_t start = document.mergedOffset + 2;
  // How many leading planes are used. Further channels in the file are ignored, and a file with
  // fewer is refused.
  uint32_t placed = 3;
  if (h.mode == kModeGrayscale || h.mode == kModeIndexed) placed = 1;
  if (h.mode == kModeCmyk) placed = 4;
  if (h.channels < placed) return PixelStatus::kUnsupported;
  const bool indexed = h.mode == kModeIndexed;

  std::vector<uint16_t> counts;
  uint64_t dataStart = start;
  if (compression == kCompressionPackBits) {
    // The table has counts for all channels of the file, including those not placed, and the data
    // begins only after the whole of it: 4 channels of 100 rows take 800 bytes, even if only 3 are
    // used.
    const uint64_t countBytes = uint64_t{h.channels} * h.height * 2;
    if (start > size || countBytes > size - start) return PixelStatus::kReadError;
    std::vector<uint8_t> raw(countBytes);
    if (!source.ReadAt(start, raw.data(), raw.size())) return PixelStatus::kReadError;
    counts.resize(size_t{h.channels} * h.height);
    for (size_t r = 0; r < counts.size(); ++r) counts[r] = ReadU16(&raw[2 * r]);
    dataStart = start + countBytes;
  }

  if (!indexed) {
    for (uint32_t y = 0; y < h.height; ++y) {
      Sample* row = reinterpret_cast<Sample*>(canvas.pixels + size_t{y} * canvas.stride);
      for (uint32_t x = 0; x < h.width; ++x) row[4 * x + 3] = Sample(~Sample{0});
    }
  }
  std::vector<uint16_t> samples;
  for (uint32_t c = 0; c < placed; ++c) {
    ChannelRows rows(source, compression, h.width, sampleBytes);
    bool ready = false;
    if (compression == kCompressionRaw) {
      // Raw planes lie one after another, so plane 2 of a 100 by 50 picture at depth 8 starts
      // 10,000 bytes in.
      ready = rows.SetRaw(start + uint64_t{c} * h.height * h.width * sampleBytes, h.height, size);
    } else {
      ready = rows.SetPackBits(counts.data() + size_t{c} * h.height, h.height, dataStart, size);
      // Moves on to the next plane by adding up this one's row counts; SetPackBits has already
      // taken the old value as its start.
      for (uint32_t r = 0; r < h.height; ++r) dataStart += counts[size_t{c} * h.height + r];
    }
    if (!ready) return PixelStatus::kReadError;
    // Planes are taken in ascending order, so black, id 3, meets finished colours. Indices bypass
    // Apply, which works on four-sample pixels.
    const Role role = indexed ? Role::kIndex : RoleOf(h.mode, static_cast<int16_t>(c));
    for (uint32_t j = 0; j < h.height; ++j) {
      if (!rows.Row(j, 0, h.width, samples)) return PixelStatus::kReadError;
      uint8_t* line = canvas.pixels + size_t{h.height - 1 - j} * canvas.stride;
      if (indexed) {
        for (uint32_t x = 0; x < h.width; ++x) line[x] = static_cast<uint8_t>(samples[x]);
      } else {
        Sample* pixels = reinterpret_cast<Sample*>(line);
        for (uint32_t x = 0; x < h.width; ++x) Apply(pixels + 4 * x, role, samples[x]);
      }
      // Asks at row 0 of each plane and at every thousandth row. Row 1000 of 2000 in the second of
      // three planes reports (0.5 + 1) / 3 = 0.5.
      if (j % 1000 == 0 &&
          progress((static_cast<float>(j) / static_cast<float>(h.height) + static_cast<float>(c)) /
                   static_cast<float>(placed)) < 0) {
        return PixelStatus::kCancelled;
      }
    }
  }
  // A stop at this last report still returns kCancelled, although the pixels are all written.
  return progress(1.0f) < 0 ? PixelStatus::kCancelled : PixelStatus::kOk;
}

// The row and pixel writers check no bounds themselves, so both entry points must pass this test
// before touching the buffer. Width and height have to match exactly; stride may be larger,
// leaving padding. The products are taken in 64 bits so they cannot wrap.
bool FitsCanvas(const Document& document, const Canvas& canvas, uint32_t pixelBytes) {
  const Header& h = document.header;
  return canvas.pixels && canvas.width == h.width && canvas.height == h.height &&
         uint64_t{canvas.stride} >= uint64_t{h.width} * pixelBytes &&
         uint64_t{canvas.stride} * h.height <= canvas.size;
}

}  // namespace

PixelStatus ReadLayerPixels(Source& source, const Document& document, int32_t layer,
                            const Canvas& canvas, const ProgressReporter& progress) {
  const bool wide = document.header.depth == 16;
  if (!FitsCanvas(document, canvas, wide ? 8 : 4)) return PixelStatus::kUnsupported;
  // Cleared before the layer is looked at, so the early kOk returns below hand back a transparent
  // canvas and not the buffer's old contents.
  std::memset(canvas.pixels, 0, size_t{canvas.stride} * canvas.height);
  if (layer < 0 || static_cast<size_t>(layer) >= document.layers.size()) return PixelStatus::kOk;
  const Layer& l = document.layers[static_cast<size_t>(layer)];
  if (!l.unreadable.empty()) return PixelStatus::kOk;
  return wide ? ComposeLayer<uint16_t>(source, document, l, canvas, progress)
              : ComposeLayer<uint8_t>(source, document, l, canvas, progress);
}

PixelStatus ReadMergedPixels(Source& source, const Document& document, const Canvas& canvas,
                             const ProgressReporter& progress) {
  const Header& h = document.header;
  const bool wide = h.depth == 16;
  const uint32_t pixelBytes = h.mode == kModeIndexed ? 1 : (wide ? 8 : 4);
  if ((h.mode == kModeIndexed && wide) || !FitsCanvas(document, canvas, pixelBytes)) {
    return PixelStatus::kUnsupported;
  }
  std::memset(canvas.pixels, 0, size_t{canvas.stride} * canvas.height);
  uint8_t word[2];
  if (!source.ReadAt(document.mergedOffset, word, 2)) return PixelStatus::kReadError;
  const uint16_t compression = ReadU16(word);
  // Only these two forms are decoded for the merged image; the filter reports the others as
  // E_NOTIMPL. The word is read here, and ComposeMerged starts 2 bytes after it.
  if (compression != kCompressionRaw && compression != kCompressionPackBits) {
    return PixelStatus::kUnsupported;
  }
  return wide ? ComposeMerged<uint16_t>(source, document, compression, canvas, progress)
              : ComposeMerged<uint8_t>(source, document, compression, canvas, progress);
}

}  // namespace kelv::psd
