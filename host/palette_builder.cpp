// Palettes from exact colour counts, or from libimagequant's quantizer.
#include "host/palette_builder.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kelv::host {
namespace {

uint32_t Pack(const PaletteEntry& e) {
  return uint32_t{e.blue} | (uint32_t{e.green} << 8) | (uint32_t{e.red} << 16) |
         (uint32_t{e.alpha} << 24);
}

PaletteEntry Unpack(uint32_t v) {
  return PaletteEntry{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                      static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// A pixel as the palette sees it: prepared for the mode and narrowed to 8 bits. Opaque
// pixels stay as they are in every mode, which spares them the preparation.
[[gnu::always_inline]] inline PaletteEntry Prepared(const Pixel64& pixel, int32_t mode,
                                                    Pixel64 background) {
  if (pixel.alpha == 65535) return ToEntry(pixel);
  return ToEntry(PrepareForMode(pixel, mode, background));
}

// The distinct colours of a picture, up to a few hundred (a table twice as large, open
// addressing; the colour of the previous pixel is checked first, for runs).
class ColourSet {
 public:
  explicit ColourSet(size_t limit) : limit_(limit) {
    size_t slots = 16;
    while (slots < 2 * limit) slots *= 2;
    slots_.assign(slots, 0);
  }
  // Adds a colour; false once the set holds limit colours.
  bool Add(uint32_t key) {
    if (key == last_ && count_ > 0) return count_ < limit_;
    last_ = key;
    const size_t mask = slots_.size() - 1;
    const uint64_t stored = (uint64_t{1} << 32) | key;
    for (size_t slot = (key * 0x9E3779B1u) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] == stored) break;
      if (slots_[slot] == 0) {
        slots_[slot] = stored;
        keys_.push_back(key);
        ++count_;
        break;
      }
    }
    return count_ < limit_;
  }
  size_t size() const { return count_; }
  const std::vector<uint32_t>& keys() const { return keys_; }

 private:
  size_t limit_;
  std::vector<uint64_t> slots_;  // 1 << 32 | colour; 0 is empty
  std::vector<uint32_t> keys_;
  size_t count_ = 0;
  uint32_t last_ = 0;
};

struct AttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramDeleter {
  void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// libimagequant spreads its work over OpenMP threads, whose waiting threads spin: on a
// busy machine (28 jobs on 15 cores) a 0.8-megapixel palette took 14 s of processor
// time instead of 0.4 s on one thread. One thread is fast enough for a palette, so the
// quantizer runs on the calling thread only (OpenMP's thread count is per thread).
void QuantizeOnThisThreadOnly() {
  using SetThreads = void (*)(int);
  static const SetThreads set =
      reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set) set(1);
}

struct ImageDeleter {
  void operator()(liq_image* i) const { liq_image_destroy(i); }
};

// Quantizes the prepared pixels of the images with libimagequant, which posterizes its
// histogram as it goes (much faster than handing it every distinct colour). Fully
// transparent pixels are one colour; the quantizer gives them an entry of alpha 0.
Status Quantize(const std::vector<const Image*>& images, int32_t maxColors, int32_t mode,
                Pixel64 background, std::vector<PaletteEntry>& out) {
  QuantizeOnThisThreadOnly();
  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  if (!attr) return Status::Error("the quantizer cannot start");
  // Speed 6 of 1 (best) to 10: a quarter of the default's time on pictures of many
  // colours, for a palette that is hardly worse.
  if (liq_set_max_colors(attr.get(), maxColors) != LIQ_OK ||
      liq_set_quality(attr.get(), 0, 100) != LIQ_OK || liq_set_speed(attr.get(), 6) != LIQ_OK) {
    return Status::Error("the quantizer refuses " + std::to_string(maxColors) + " colours");
  }
  std::unique_ptr<liq_histogram, HistogramDeleter> hist(liq_histogram_create(attr.get()));
  if (!hist) return Status::Error("the quantizer cannot start");
  // Red, green, blue, alpha bytes as the quantizer reads them, in one buffer for the
  // frames in turn (the quantizer is done with a frame once it is in the histogram);
  // every byte is written before it is read, so it is not cleared first.
  std::unique_ptr<uint8_t[]> rgba;
  size_t capacity = 0;
  for (const Image* image : images) {
    if (!image || image->empty()) continue;
    const size_t count = image->pixels.size();
    if (count > capacity) {
      rgba = std::make_unique_for_overwrite<uint8_t[]>(count * 4);
      capacity = count;
    }
    const Pixel64* pixels = image->pixels.data();
    uint8_t* out = rgba.get();
    for (size_t i = 0; i < count; ++i, out += 4) {
      PaletteEntry e = Prepared(pixels[i], mode, background);
      if (e.alpha == 0) e = PaletteEntry{0, 0, 0, 0};
      out[0] = e.red;
      out[1] = e.green;
      out[2] = e.blue;
      out[3] = e.alpha;
    }
    std::unique_ptr<liq_image, ImageDeleter> picture(
        liq_image_create_rgba(attr.get(), rgba.get(), image->width, image->height, 0));
    if (!picture || liq_histogram_add_image(hist.get(), attr.get(), picture.get()) != LIQ_OK) {
      return Status::Error("the quantizer cannot take the pixels");
    }
  }
  liq_result* raw = nullptr;
  if (liq_histogram_quantize(hist.get(), attr.get(), &raw) != LIQ_OK || !raw) {
    return Status::Error("the quantizer failed");
  }
  std::unique_ptr<liq_result, ResultDeleter> result(raw);
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count && i < 256; ++i) {
    const liq_color& c = palette->entries[i];
    out.push_back(PaletteEntry{c.b, c.g, c.r, c.a});
  }
  return {};
}

}  // namespace

Status BuildPalette(const std::vector<const Image*>& images, int32_t maxColors, int32_t mode,
                    Pixel64 background, std::vector<PaletteEntry>& out) {
  out.clear();
  if (maxColors < 1 || maxColors > 256) {
    return Status::Error("a palette holds 1 to 256 colours, not " + std::to_string(maxColors));
  }
  if (!IsTransparencyMode(mode)) {
    return Status::Error("transparency mode " + std::to_string(mode) + " is not 1, 2 or 4");
  }
  // The distinct colours as they will be rendered (all fully transparent pixels are one
  // colour, which mode 2 keeps apart), counted only until there are too many for an
  // exact palette; and their mean, for a palette of one entry (only a palette of at most
  // two entries can come to one for the colours). The scan stops once nothing more is to
  // be learnt from it.
  const size_t limit = static_cast<size_t>(maxColors) + 1;
  ColourSet colours(limit);
  bool full = false;
  bool anyTransparent = false;
  const bool wantsMean = maxColors <= 2;
  uint64_t sum[4] = {0, 0, 0, 0};
  uint64_t counted = 0;
  // The last opaque pixel as 64 bits and its colour (0 is no opaque pixel's value).
  uint64_t lastOpaque = 0;
  uint32_t lastOpaqueKey = 0;
  for (const Image* image : images) {
    if (!image) continue;
    for (const Pixel64& pixel : image->pixels) {
      if (full && !wantsMean) {
        // Mode 2, until a pixel it makes transparent turns up.
        if (pixel.alpha < 32768) anyTransparent = true;
        if (anyTransparent) break;
        continue;
      }
      uint32_t key;
      if (pixel.alpha == 65535) {
        // Opaque pixels are kept as they are in every mode; a repeated one is narrowed
        // once.
        uint64_t raw;
        std::memcpy(&raw, &pixel, sizeof(raw));
        if (raw != lastOpaque) {
          lastOpaque = raw;
          lastOpaqueKey = Pack(ToEntry(pixel));
        }
        key = lastOpaqueKey;
      } else {
        PaletteEntry e = ToEntry(PrepareForMode(pixel, mode, background));
        if (e.alpha == 0) {
          anyTransparent = true;
          if (mode == 2) continue;  // entry 0 stands for them
          e = PaletteEntry{0, 0, 0, 0};
        }
        key = Pack(e);
      }
      ++counted;
      if (!full) full = !colours.Add(key);
      if (wantsMean) {
        const PaletteEntry e = Unpack(key);
        sum[0] += e.blue;
        sum[1] += e.green;
        sum[2] += e.red;
        sum[3] += e.alpha;
      } else if (full && (mode != 2 || anyTransparent)) {
        break;
      }
    }
    if (full && !wantsMean && (mode != 2 || anyTransparent)) break;
  }
  const bool reserveTransparent = mode == 2 && anyTransparent;
  if (reserveTransparent) out.push_back(PaletteEntry{0, 0, 0, 0});
  const int32_t room = maxColors - (reserveTransparent ? 1 : 0);
  if (room <= 0 || counted == 0) return {};

  if (colours.size() <= static_cast<size_t>(room)) {
    std::vector<uint32_t> keys = colours.keys();
    std::sort(keys.begin(), keys.end());
    for (uint32_t key : keys) out.push_back(Unpack(key));
    return {};
  }
  if (room == 1) {
    auto mean = [&](uint64_t s) { return static_cast<uint8_t>((s + counted / 2) / counted); };
    out.push_back(PaletteEntry{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])});
    return {};
  }
  std::vector<PaletteEntry> quantized;
  // With mode 2 the quantizer makes its own entry for the transparent pixels, in the
  // place of the one reserved here.
  Status status =
      Quantize(images, reserveTransparent ? maxColors : room, mode, background, quantized);
  if (!status.ok) return status;
  for (PaletteEntry& e : quantized) {
    if (mode != 4) {
      if (e.alpha < 128) continue;  // the transparent pixels' entry, reserved above
      e.alpha = 255;                // modes 1 and 2 hand over opaque pixels only
    }
    out.push_back(e);
  }
  if (out.size() > static_cast<size_t>(maxColors)) out.resize(static_cast<size_t>(maxColors));
  return {};
}

PaletteLookup::PaletteLookup(const PaletteEntry* entries, int32_t count)
    : matcher_(entries, count),
      opaque_(static_cast<uint16_t*>(std::calloc(size_t{1} << 24, sizeof(uint16_t)))),
      translucent_(static_cast<uint64_t*>(std::calloc(size_t{1} << kSlotBits, sizeof(uint64_t)))) {
  if (!opaque_ || !translucent_) throw std::bad_alloc();
}

uint32_t PaletteLookup::Search(uint32_t key, PaletteEntry pixel) {
  const uint32_t index = matcher_.Match(pixel);
  if (pixel.alpha == 255) {
    // Indices of palettes beyond 65,535 entries do not fit; they are searched again.
    if (index < kIndexMask) opaque_[key & 0xFFFFFF] = static_cast<uint16_t>(index + 1);
  } else {
    translucent_[Slot(key)] = (uint64_t{key} << 32) | kFilled | index;
  }
  return index;
}

}  // namespace kelv::host
