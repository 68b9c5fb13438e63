// The host's bitmap: 16-bit blue, green, red and alpha channels per pixel (straight
// alpha, 65535 opaque), rows top to bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/records.h"

namespace kelv::host {

// An allocator whose containers leave elements made without a value uninitialised
// (resize(n) of trivial elements writes nothing), for buffers that are written in full
// before they are read: a fresh zero-filled picture costs a pass over its memory.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using PixelVector = std::vector<Pixel64, UninitialisedAllocator<Pixel64>>;

// Asks Image for pixels that are left unwritten.
struct Uninitialised {};

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  PixelVector pixels;

  Image() = default;
  Image(int32_t w, int32_t h, Pixel64 fill = Pixel64{0, 0, 0, 0})
      : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  // Pixels with no value yet, for a picture written in full before it is read.
  Image(int32_t w, int32_t h, Uninitialised) : width(w), height(h) {
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  }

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
