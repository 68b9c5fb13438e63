// One row of the affine resampler: the bilinear kernel, the per-pixel sampling with
// its fill modes, and the row loop on vectors of output pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colorfilters/affine_resampler.h"

namespace kelv {

// Floor division by the weight total W (1..1020) as a multiplication: with
// m = ceil(2^38 / W), (n * m) >> 38 equals n / W for every n below 2^38 / W, and the
// numerators stay below 1020 * 65535 < 2^26; n * m stays below 2^64.
struct WeightReciprocals {
  uint64_t m[1021] = {};
  constexpr WeightReciprocals() {
    for (uint64_t w = 1; w <= 1020; ++w) m[w] = ((uint64_t{1} << 38) + w - 1) / w;
  }
};
inline constexpr WeightReciprocals kWeightReciprocals;

// The kernel of SampleBilinear, inlined into the row loops.
inline Pixel64 Bilinear(const Pixel64& a, const Pixel64& b, const Pixel64& c, const Pixel64& d,
                        uint32_t fx, uint32_t fy) {
  const uint32_t gx = 32768u - fx;
  const uint32_t gy = 32768u - fy;
  // Each weight is at most ((65535 * 32768) >> 15) * 32768 >> 23 = 255.
  const uint32_t wa = (((a.alpha * gx) >> 15) * gy) >> 23;
  const uint32_t wb = (((b.alpha * fx) >> 15) * gy) >> 23;
  const uint32_t wc = (((c.alpha * gx) >> 15) * fy) >> 23;
  const uint32_t wd = (((d.alpha * fx) >> 15) * fy) >> 23;
  const uint32_t total = wa + wb + wc + wd;
  if (total == 0) return Pixel64{0, 0, 0, 0};
  const uint64_t reciprocal = kWeightReciprocals.m[total];
  auto divide = [reciprocal](uint32_t n) {
    return static_cast<uint16_t>((uint64_t{n} * reciprocal) >> 38);
  };
  Pixel64 p;
  p.blue = divide(wa * a.blue + wb * b.blue + wc * c.blue + wd * d.blue);
  p.green = divide(wa * a.green + wb * b.green + wc * c.green + wd * d.green);
  p.red = divide(wa * a.red + wb * b.red + wc * c.red + wd * d.red);
  p.alpha = static_cast<uint16_t>(((((a.alpha * gx + b.alpha * fx) >> 15) * gy) +
                                   (((c.alpha * gx + d.alpha * fx) >> 15) * fy)) >>
                                  15);
  return p;
}

// What a row of the resampler reads: the fetched pixels and the rules for samples.
struct ResampleSource {
  const Pixel64* pixels = nullptr;  // the fetch area, row after row
  int64_t left = 0;                 // the fetch area's left, top and width
  int64_t top = 0;
  int64_t width = 0;
  SourceRect box;     // samples inside it, right and bottom edges included, are read
  SourceRect bounds;  // what wrapping wraps into
  bool wrap = false;
  int32_t fillMode = kFillClear;
  Pixel64 fill = {};
  // Positions whose whole 2 x 2 neighbourhood is read straight from the fetch area:
  // x0 in [direct.left, direct.right), y0 in [direct.top, direct.bottom).
  SourceRect direct;

  const Pixel64& At(int64_t x, int64_t y) const {
    return pixels[static_cast<size_t>((y - top) * width + (x - left))];
  }
};

// One output pixel at (outX, outY) from the 32.32 source position (x, y).
inline Pixel64 ResamplePixel(const ResampleSource& s, uint64_t x, uint64_t y, int64_t outX,
                             int64_t outY) {
  const int64_t x0 = static_cast<int64_t>(x) >> 32;
  const int64_t y0 = static_cast<int64_t>(y) >> 32;
  const uint32_t fx = static_cast<uint32_t>(x) >> 17;
  const uint32_t fy = static_cast<uint32_t>(y) >> 17;
  if (x0 >= s.direct.left && x0 < s.direct.right && y0 >= s.direct.top && y0 < s.direct.bottom) {
    const Pixel64* a = &s.At(x0, y0);
    return Bilinear(a[0], a[1], a[s.width], a[s.width + 1], fx, fy);
  }
  auto sample = [&](int64_t sx, int64_t sy) -> Pixel64 {
    if (s.wrap) {
      return s.At(WrapCoordinate(sx, s.bounds.left, s.bounds.right - s.bounds.left),
                  WrapCoordinate(sy, s.bounds.top, s.bounds.bottom - s.bounds.top));
    }
    if (!s.box.empty() && sx >= s.box.left && sx <= s.box.right && sy >= s.box.top &&
        sy <= s.box.bottom) {
      return s.At(sx, sy);
    }
    return s.fillMode == kFillKeep ? s.At(outX, outY) : s.fill;
  };
  return Bilinear(sample(x0, y0), sample(x0 + 1, y0), sample(x0, y0 + 1), sample(x0 + 1, y0 + 1),
                  fx, fy);
}

// count output pixels of one row, the first at (outX, outY) from the source position
// (x, y), each next one step (stepX, stepY) further; positions step in unsigned 32.32
// arithmetic, so far outside the picture they may wrap around without harm.
void ResampleRow(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX, uint64_t stepY,
                 int64_t outX, int64_t outY, Pixel64* out, size_t count);
#if KELV_VECTOR_KERNELS
// ResampleRow on vectors of output pixels: the same pixels.
void ResampleRowVector(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX,
                       uint64_t stepY, int64_t outX, int64_t outY, Pixel64* out, size_t count);
#endif

}  // namespace kelv
