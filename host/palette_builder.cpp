// Palettes from exact colour counts, or from libimagequant's quantizer.
#include "host/palette_builder.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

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

struct AttrDeleter {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramDeleter {
  void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultDeleter {
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

// The weighted mean colour, for a palette of one entry.
PaletteEntry MeanColour(const std::unordered_map<uint32_t, uint32_t>& histogram) {
  uint64_t sum[4] = {0, 0, 0, 0};
  uint64_t total = 0;
  for (const auto& [key, count] : histogram) {
    PaletteEntry e = Unpack(key);
    sum[0] += uint64_t{e.blue} * count;
    sum[1] += uint64_t{e.green} * count;
    sum[2] += uint64_t{e.red} * count;
    sum[3] += uint64_t{e.alpha} * count;
    total += count;
  }
  if (total == 0) return PaletteEntry{0, 0, 0, 255};
  auto mean = [&](uint64_t s) { return static_cast<uint8_t>((s + total / 2) / total); };
  return PaletteEntry{mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])};
}

Status Quantize(const std::unordered_map<uint32_t, uint32_t>& histogram, int32_t maxColors,
                std::vector<PaletteEntry>& out) {
  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  if (!attr) return Status::Error("the quantizer cannot start");
  if (liq_set_max_colors(attr.get(), maxColors) != LIQ_OK ||
      liq_set_quality(attr.get(), 0, 100) != LIQ_OK) {
    return Status::Error("the quantizer refuses " + std::to_string(maxColors) + " colours");
  }
  std::unique_ptr<liq_histogram, HistogramDeleter> hist(liq_histogram_create(attr.get()));
  if (!hist) return Status::Error("the quantizer cannot start");
  std::vector<liq_histogram_entry> entries;
  entries.reserve(histogram.size());
  for (const auto& [key, count] : histogram) {
    PaletteEntry e = Unpack(key);
    entries.push_back(liq_histogram_entry{liq_color{e.red, e.green, e.blue, e.alpha}, count});
  }
  // Deterministic input order, whatever the hash map's.
  std::sort(entries.begin(), entries.end(), [](const liq_histogram_entry& a, const liq_histogram_entry& b) {
    auto key = [](const liq_color& c) {
      return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
    };
    return key(a.color) < key(b.color);
  });
  if (liq_histogram_add_colors(hist.get(), attr.get(), entries.data(),
                               static_cast<int>(entries.size()), 0) != LIQ_OK) {
    return Status::Error("the quantizer cannot take the colours");
  }
  liq_result* raw = nullptr;
  if (liq_histogram_quantize(hist.get(), attr.get(), &raw) != LIQ_OK || !raw) {
    return Status::Error("the quantizer failed");
  }
  std::unique_ptr<liq_result, ResultDeleter> result(raw);
  const liq_palette* palette = liq_get_palette(result.get());
  for (unsigned i = 0; i < palette->count && static_cast<int32_t>(out.size()) < 256; ++i) {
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
  // The colours as they will be rendered, with their pixel counts; all fully
  // transparent pixels are one colour.
  std::unordered_map<uint32_t, uint32_t> histogram;
  bool anyTransparent = false;
  for (const Image* image : images) {
    if (!image) continue;
    for (const Pixel64& pixel : image->pixels) {
      PaletteEntry e = ToEntry(PrepareForMode(pixel, mode, background));
      if (e.alpha == 0) {
        anyTransparent = true;
        if (mode == 2) continue;  // entry 0 stands for them
        e = PaletteEntry{0, 0, 0, 0};
      }
      uint32_t& count = histogram[Pack(e)];
      if (count < UINT32_MAX) ++count;
    }
  }
  const bool reserveTransparent = mode == 2 && anyTransparent;
  if (reserveTransparent) out.push_back(PaletteEntry{0, 0, 0, 0});
  const int32_t room = maxColors - (reserveTransparent ? 1 : 0);
  if (room <= 0 || histogram.empty()) return {};

  if (histogram.size() <= static_cast<size_t>(room)) {
    std::vector<uint32_t> keys;
    keys.reserve(histogram.size());
    for (const auto& [key, count] : histogram) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    for (uint32_t key : keys) out.push_back(Unpack(key));
    return {};
  }
  if (room == 1) {
    out.push_back(MeanColour(histogram));
    return {};
  }
  std::vector<PaletteEntry> quantized;
  Status status = Quantize(histogram, room, quantized);
  if (!status.ok) return status;
  for (PaletteEntry& e : quantized) {
    // Modes 1 and 2 hand over opaque pixels only.
    if (mode != 4) e.alpha = 255;
    out.push_back(e);
  }
  return {};
}

}  // namespace kelv::host
