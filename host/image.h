// The host's bitmap: 16-bit blue, green, red and alpha channels per pixel (straight
// alpha, 65535 opaque), rows top to bottom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/records.h"

namespace kelv::host {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Pixel64> pixels;

  Image() = default;
  Image(int32_t w, int32_t h, Pixel64 fill = Pixel64{0, 0, 0, 0})
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  bool empty() const { return width <= 0 || height <= 0; }
  bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Pixel64& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Pixel64& at(int32_t x, int32_t y) const {
    return pixels[static_cast<size_t>(y) * width + x];
  }
};

// 8-bit to 16-bit channel and back (v * 257 and rounding division by 257).
constexpr uint16_t Widen(uint8_t v) {
  return static_cast<uint16_t>(v * 257);
}
constexpr uint8_t Narrow(uint16_t v) {
  return static_cast<uint8_t>((v + 128) / 257);
}

// Reads a PNG file (any colour type and depth) into an image; false with a reason.
bool ReadPngImage(const std::string& path, Image& out, std::string& error);
// Writes an image as an 8-bit RGBA PNG (for looking at results); false with a reason.
bool WritePngImage(const std::string& path, const Image& image, std::string& error);

}  // namespace kelv::host
