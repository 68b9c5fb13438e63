// Helpers of the color filter kernel tests: deterministic images and output buffers
// with guard pixels on both sides to catch overruns.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "server/records.h"
#include "support/guarded_buffer.h"
#include "support/pixel_compare.h"

namespace kelv::test {

// Channel values that exercise the ends of the range more often than uniform draws.
inline uint16_t InterestingChannel(std::mt19937& random) {
  static constexpr uint16_t kEdges[] = {0, 1, 2, 255, 256, 32767, 32768, 65533, 65534, 65535};
  if (random() % 4 == 0) return kEdges[random() % std::size(kEdges)];
  return static_cast<uint16_t>(random() & 0xFFFF);
}

// count pixels of seeded pseudo-random channels.
inline std::vector<Pixel64> RandomImage(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Pixel64> image(count);
  for (auto& p : image) {
    p.blue = InterestingChannel(random);
    p.green = InterestingChannel(random);
    p.red = InterestingChannel(random);
    p.alpha = InterestingChannel(random);
  }
  return image;
}

inline std::vector<Pixel32> RandomImage32(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Pixel32> image(count);
  for (auto& p : image) {
    uint32_t bits = random();
    p = Pixel32{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    if (random() % 5 == 0) p.alpha = 0;
    if (random() % 5 == 0) p.alpha = 255;
  }
  return image;
}

// An output buffer of count pixels between two runs of eight guard pixels.
class GuardedPixels : public GuardedBuffer<Pixel64> {
 public:
  explicit GuardedPixels(size_t count) : GuardedBuffer(count, 8, 8) {}
  // Copies the values in (the buffer as the host hands it in).
  GuardedPixels(const std::vector<Pixel64>& values) : GuardedBuffer(values, 8, 8) {}
};

}  // namespace kelv::test
