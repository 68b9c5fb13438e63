// The separable blur shared by the smudge ("Blur") and gaussian blur filters: two
// one-dimensional passes over 8-bit source pixels with an integer kernel, weighted by
// each pixel's alpha.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// The kernel of one Apply: d = |setting * scale * 1.9| * 0.1, border r = trunc(d) + 4,
// n = 2r + 1 weights K[i] = trunc(255 * exp(-((1.3 / d) * (i - r))^2)).
struct BlurKernel {
  double d = 0;
  int32_t border = 0;
  int32_t size = 0;  // 2 * border + 1
  TrackedArray<uint32_t> weights;
  uint32_t weightSum = 0;
  // Weights before `first` and after size - 1 - first are 0 and add nothing to a sum.
  int32_t first = 0;
};

// Builds the kernel for a radius setting at a region scale. A distance of 0 (or one
// whose reciprocal overflows) leaves only the centre weight. False when the kernel
// cannot be allocated or the border would not fit in the coordinate range.
bool MakeBlurKernel(int32_t setting, double scale, BlurKernel* kernel);

// The horizontal pass over one row of the working area: for every column x of the
// region's width, the n source pixels from `in[x]` on give out[x + border].
void BlurRowHorizontally(const Pixel32* in, Pixel32* out, int32_t width, const BlurKernel& kernel);

// Whether every sum of both passes fits in 32 bits: the largest, a colour sum times 257,
// is at most 65535 times the weight sum.
inline bool BlurSumsFitIn32Bits(const BlurKernel& kernel) {
  return kernel.weightSum <= 65537u;
}

// Scratch of the vertical pass: five sums per column, 32 or 64 bits wide as the kernel
// needs.
struct BlurColumnSums {
  TrackedArray<uint32_t> narrow;
  TrackedArray<uint64_t> wide;
  bool Allocate(int32_t width, const BlurKernel& kernel);
};

// The vertical pass for region row y: `work` is the horizontally blurred working area
// (stride columns a row), `source` the region's own unblurred row, `out` the region's
// row in place (its alpha is the coverage). Covered pixels receive the blur expanded to
// 16 bits; pixels with coverage 0 the source pixel, each channel times 257.
void BlurRowVertically(const Pixel32* work, size_t stride, int32_t y, const Pixel32* source,
                       Pixel64* out, int32_t width, const BlurKernel& kernel,
                       BlurColumnSums& scratch);

#if KELV_VECTOR_KERNELS
// The vector passes, for kernels whose sums fit in 32 bits. They keep the horizontally
// blurred working area as planes: working row r holds its blue, green, red and alpha
// planes of the region's width, each `planeStep` bytes long, from byte 4 * planeStep * r
// on. Both give, pixel for pixel, what the passes above give.

// Bytes in one plane of the working area: the width rounded up to whole vectors (one
// vector for an empty region).
inline size_t BlurPlaneStep(int32_t width) {
  return (static_cast<size_t>(width > 0 ? width : 1) + 63) / 64 * 64;
}

// Bytes in one plane of the horizontal pass's scratch (4 planes of these).
inline size_t BlurScratchPlaneStep(int32_t width, const BlurKernel& kernel) {
  return BlurPlaneStep(width + kernel.size - 1) + 64;
}

// The horizontal pass over one working row `in` (width + size - 1 pixels) into the
// four planes at `out`.
void BlurRowHorizontallyToPlanes(const Pixel32* in, uint8_t* out, size_t planeStep, int32_t width,
                                 const BlurKernel& kernel, uint8_t* scratch);

// The vertical pass for region row y from the planar working area `work`; `source` and
// `out` as for BlurRowVertically.
void BlurRowVerticallyFromPlanes(const uint8_t* work, size_t planeStep, int32_t y,
                                 const Pixel32* source, Pixel64* out, int32_t width,
                                 const BlurKernel& kernel);
#endif

// The whole blur of one region, result code 1000. With reportProgress, the host's
// Progress is called after every row of both passes and a negative answer stops the blur
// and is returned without a hand-back.
HRESULT ApplySeparableBlur(IBitmapCanvas* host, FilterRegion* region, int32_t setting,
                           bool reportProgress);

}  // namespace kelv
