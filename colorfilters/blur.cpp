// The separable blur.
#include "colorfilters/blur.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelv {

// Blurs a region in two one-dimensional passes, across the rows and then down the columns, with
// one integer kernel that both share. Colours are averaged by weight times alpha, so transparent
// pixels do not tint their neighbours, while alpha is averaged over the full weight sum. The
// driver builds the kernel, measures the region with the kernel's border, requests the bordered
// source, blurs every working row horizontally, then requests the plain region and finishes it
// vertically. The region's alpha serves as the coverage until the vertical pass overwrites it. The
// weight sum decides between 32-bit and 64-bit sums, and where vector kernels are built, the
// narrow case goes to them.
bool MakeBlurKernel(int32_t setting, double scale, BlurKernel* kernel) {
  double d = std::fabs(setting * scale * 1.9) * 0.1;
  if (!(d == d)) d = 0;  // a scale that is not a number blurs nothing
  // A border beyond this cannot be requested in 32-bit coordinates anyway.
  if (d >= 1073741824.0) return false;
  kernel->d = d;
  // For setting 10 at scale 1, d is 1.9, so the border is 1 + 4 = 5 and the size 11.
  kernel->border = static_cast<int32_t>(d) + 4;
  kernel->size = 2 * kernel->border + 1;
  kernel->weights = AllocateTracked<uint32_t>(static_cast<size_t>(kernel->size));
  if (!kernel->weights) return false;
  const int32_t t = kernel->size / 2;
  const double q = 1.3 / d;
  kernel->weightSum = 0;
  for (int32_t i = 0; i < kernel->size; ++i) {
    uint32_t weight;
    // With an infinite q the formula would compute infinity times 0 at the centre, which is not a
    // number.
    if (!std::isfinite(q)) {
      // d = 0 would divide by zero: the blur degenerates to the centre pixel.
      weight = i == t ? 255u : 0u;
    } else {
      const double x = q * (i - t);
      // With d = 1.9 the weights from the centre outwards are 255, 159, 39, 3, 0, 0: weightSum is
      // 657 and first becomes 2.
      weight = static_cast<uint32_t>(255.0 * std::exp(-(x * x)));
    }
    kernel->weights[i] = weight;
    kernel->weightSum += weight;
  }
  // The weights fall off from the centre, which is never 0.
  kernel->first = 0;
  while (kernel->weights[kernel->first] == 0) ++kernel->first;
  return true;
}

namespace {

// The horizontal pass with sums of type Sum (32 bits when the kernel allows it).
template <class Sum>
void HorizontalPass(const Pixel32* in, Pixel32* out, int32_t width, const BlurKernel& kernel) {
  const uint32_t* k = kernel.weights.get();
  const int32_t begin = kernel.first;
  // The weights depend on (i - t) squared, so the kernel is symmetric and the same count of zeros
  // can be skipped at both ends.
  const int32_t end = kernel.size - kernel.first;
  for (int32_t x = 0; x < width; ++x) {
    // Tap j reads in[x + j], so the centre tap falls on in[x + border], the column the result is
    // stored in.
    const Pixel32* window = in + x;
    Sum sumW = 0, sumV = 0, sumB = 0, sumG = 0, sumR = 0;
    for (int32_t j = begin; j < end; ++j) {
      const Pixel32& p = window[j];
      const uint32_t v = k[j] * p.alpha;
      // The truncation can drop a faint tap from the colour but not from the alpha: weight 3 at
      // alpha 64 gives v = 192 and w = 0.
      const uint32_t w = v / 255u;
      sumV += v;
      sumW += w;
      sumB += Sum{w} * p.blue;
      sumG += Sum{w} * p.green;
      sumR += Sum{w} * p.red;
    }
    Pixel32& o = out[x + kernel.border];
    // sumW can be 0 while sumV is not, when every tap truncates to 0; the pixel then becomes fully
    // transparent.
    if (sumW != 0) {
      o.blue = static_cast<uint8_t>(sumB / sumW);
      o.green = static_cast<uint8_t>(sumG / sumW);
      o.red = static_cast<uint8_t>(sumR / sumW);
      // Each v is at most 255 times its weight, so the quotient fits in 8 bits.
      o.alpha = static_cast<uint8_t>(sumV / kernel.weightSum);
    } else {
      o = Pixel32{0, 0, 0, 0};
    }
  }
}

// Blurs one region row down the columns. The sums for all columns are gathered first, and only
// then is `out` written, because its alpha is still needed as coverage.
template <class Sum>
void VerticalPass(const Pixel32* work, size_t stride, int32_t y, const Pixel32* source,
                  Pixel64* out, int32_t width, const BlurKernel& kernel, Sum* sums) {
  const uint32_t* k = kernel.weights.get();
  // The scratch is reused from row to row, so the sums of the previous row must be cleared.
  std::memset(sums, 0, static_cast<size_t>(width) * 5 * sizeof(Sum));
  // Row by row over the kernel, so that the working area is read in order.
  for (int32_t j = kernel.first; j < kernel.size - kernel.first; ++j) {
    // Working row y + border is region row y, so taps from y on are centred on it. Adding the
    // border skips the columns the horizontal pass leaves unwritten.
    const Pixel32* row = work + (static_cast<size_t>(y) + j) * stride + kernel.border;
    const uint32_t weight = k[j];
    for (int32_t x = 0; x < width; ++x) {
      if (out[x].alpha == 0) continue;
      const Pixel32& p = row[x];
      const uint32_t v = weight * p.alpha;
      const uint32_t w = v / 255u;
      Sum* s = sums + static_cast<size_t>(x) * 5;
      s[0] += w;
      s[1] += v;
      s[2] += Sum{w} * p.blue;
      s[3] += Sum{w} * p.green;
      s[4] += Sum{w} * p.red;
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    Pixel64& p = out[x];
    // Coverage is only tested for 0; any other value receives the full blur.
    if (p.alpha == 0) {
      // Outside the selection: the unblurred source, 8 bits expanded to 16.
      const Pixel32& s = source[x];
      p = Pixel64{static_cast<uint16_t>(s.blue * 257u), static_cast<uint16_t>(s.green * 257u),
                  static_cast<uint16_t>(s.red * 257u), static_cast<uint16_t>(s.alpha * 257u)};
      continue;
    }
    const Sum* s = sums + static_cast<size_t>(x) * 5;
    if (s[0] == 0) {
      p = Pixel64{0, 0, 0, 0};
      continue;
    }
    // Multiplying by 257 before dividing keeps the fraction: sum 301 over weight 2 gives 38678,
    // while dividing first would give 150 * 257 = 38550.
    p.blue = static_cast<uint16_t>(s[2] * 257u / s[0]);
    p.green = static_cast<uint16_t>(s[3] * 257u / s[0]);
    p.red = static_cast<uint16_t>(s[4] * 257u / s[0]);
    p.alpha = static_cast<uint16_t>(s[1] * 257u / kernel.weightSum);
  }
}

#if KELV_VECTOR_KERNELS
// The blur through the vector passes, with the same requests and progress calls as the
// per-pixel one.
HRESULT ApplyVectorBlur(IBitmapCanvas* host, FilterRegion* region, const BlurKernel& kernel,
                        const RegionGeometry& geometry, bool reportProgress) {
  const int32_t width = geometry.width;
  const int32_t height = geometry.height;
  const size_t stride = static_cast<size_t>(geometry.outerWidth);
  const int64_t workRows = geometry.outerHeight;
  const size_t planeStep = BlurPlaneStep(width);
  const size_t rowStep = 4 * planeStep;
  // Keeps the byte count rowStep * workRows below from overflowing size_t.
  if (static_cast<uint64_t>(workRows) > SIZE_MAX / rowStep) return E_OUTOFMEMORY;

  TrackedArray<Pixel32> a = AllocateTracked<Pixel32>(geometry.outerPixelCount(), true);
  TrackedArray<uint8_t> work =
      AllocateTracked<uint8_t>(rowStep * static_cast<size_t>(workRows), true);
  TrackedArray<uint8_t> scratch =
      AllocateTracked<uint8_t>(4 * BlurScratchPlaneStep(width, kernel), true);
  if (!a || !work || !scratch) return E_OUTOFMEMORY;

  RequestPixels(host, *region, kernel.border, kPixelFormat32, a.get());
  for (int64_t row = 0; row < workRows; ++row) {
    BlurRowHorizontallyToPlanes(a.get() + static_cast<size_t>(row) * stride,
                                work.get() + static_cast<size_t>(row) * rowStep, planeStep, width,
                                kernel, scratch.get());
    if (reportProgress) {
      HRESULT hr = host->Progress(static_cast<float>(row) / static_cast<float>(workRows) * 0.5f);
      if (FAILED(hr)) return hr;
    }
  }

  // The blurred rows now live in `work`, so `a` can be refilled. With border 0 its rows are
  // `width` pixels apart, no longer `stride`.
  RequestPixels(host, *region, 0, kPixelFormat32, a.get());
  for (int32_t y = 0; y < height; ++y) {
    BlurRowVerticallyFromPlanes(work.get(), planeStep, y, a.get() + static_cast<size_t>(y) * width,
                                region->pixels + static_cast<size_t>(y) * width, width, kernel);
    if (reportProgress) {
      HRESULT hr =
          host->Progress((static_cast<float>(y) / static_cast<float>(height) + 1.0f) * 0.5f);
      // Rows up to y already hold blurred pixels when the host stops the blur here.
      if (FAILED(hr)) return hr;
    }
  }
  a.reset();
  work.reset();
  HandBack(host, region, kResultFinal);
  return S_OK;
}
#endif

}  // namespace

void BlurRowHorizontally(const Pixel32* in, Pixel32* out, int32_t width, const BlurKernel& kernel) {
  // At the limit the largest product is 65535 * 65537 = 4294967295, exactly the largest 32-bit
  // value.
  if (BlurSumsFitIn32Bits(kernel)) {
    HorizontalPass<uint32_t>(in, out, width, kernel);
  } else {
    HorizontalPass<uint64_t>(in, out, width, kernel);
  }
}

bool BlurColumnSums::Allocate(int32_t width, const BlurKernel& kernel) {
  const size_t count = static_cast<size_t>(width) * 5;
  // Fills only the array that BlurRowVertically picks by the same test, so both calls need the
  // same kernel, and the width here must cover the row's.
  if (BlurSumsFitIn32Bits(kernel)) {
    narrow = AllocateTracked<uint32_t>(count);
    return narrow != nullptr;
  }
  wide = AllocateTracked<uint64_t>(count);
  return wide != nullptr;
}

void BlurRowVertically(const Pixel32* work, size_t stride, int32_t y, const Pixel32* source,
                       Pixel64* out, int32_t width, const BlurKernel& kernel,
                       BlurColumnSums& scratch) {
  if (width == 0) return;
  if (BlurSumsFitIn32Bits(kernel)) {
    VerticalPass<uint32_t>(work, stride, y, source, out, width, kernel, scratch.narrow.get());
  } else {
    VerticalPass<uint64_t>(work, stride, y, source, out, width, kernel, scratch.wide.get());
  }
}

HRESULT ApplySeparableBlur(IBitmapCanvas* host, FilterRegion* region, int32_t setting,
                           bool reportProgress) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  BlurKernel kernel;
  // The kernel comes before the geometry because its border sets how far the working area extends.
  if (!MakeBlurKernel(setting, region->scale, &kernel)) return E_OUTOFMEMORY;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, kernel.border, &geometry)) return E_OUTOFMEMORY;
  const int32_t width = geometry.width;
  const int32_t height = geometry.height;
  const size_t stride = static_cast<size_t>(geometry.outerWidth);
  const int64_t workRows = geometry.outerHeight;

#if KELV_VECTOR_KERNELS
  // Where vector kernels are built, the code below runs only for kernels that need 64-bit sums.
  if (BlurSumsFitIn32Bits(kernel))
    return ApplyVectorBlur(host, region, kernel, geometry, reportProgress);
#endif
  TrackedArray<Pixel32> a = AllocateTracked<Pixel32>(geometry.outerPixelCount(), true);
  TrackedArray<Pixel32> b = AllocateTracked<Pixel32>(geometry.outerPixelCount(), true);
  BlurColumnSums scratch;
  if (!a || !b || !scratch.Allocate(width, kernel)) return E_OUTOFMEMORY;

  RequestPixels(host, *region, kernel.border, kPixelFormat32, a.get());
  // The border rows are blurred too, since the vertical pass for row y reads working rows from y
  // up to y + size - 1.
  for (int64_t row = 0; row < workRows; ++row) {
    const size_t offset = static_cast<size_t>(row) * stride;
    BlurRowHorizontally(a.get() + offset, b.get() + offset, width, kernel);
    if (reportProgress) {
      // The first pass reports 0 up to just under 0.5 and the second continues from 0.5: with 40
      // working rows the last report here is 39 / 40 * 0.5 = 0.4875.
      HRESULT hr = host->Progress(static_cast<float>(row) / static_cast<float>(workRows) * 0.5f);
      if (FAILED(hr)) return hr;
    }
  }

  // The region's own pixels, for the pixels outside the selection.
  RequestPixels(host, *region, 0, kPixelFormat32, a.get());
  for (int32_t y = 0; y < height; ++y) {
    BlurRowVertically(b.get(), stride, y, a.get() + static_cast<size_t>(y) * width,
                      region->pixels + static_cast<size_t>(y) * width, width, kernel, scratch);
    if (reportProgress) {
      HRESULT hr =
          host->Progress((static_cast<float>(y) / static_cast<float>(height) + 1.0f) * 0.5f);
      if (FAILED(hr)) return hr;
    }
  }
  a.reset();
  b.reset();
  HandBack(host, region, kResultFinal);
  return S_OK;
}

}  // namespace kelv
