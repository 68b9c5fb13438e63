// The flip filter (BMPFlipCF): turns the selected area upside down within its bounds,
// blended with the pixel in place by the coverage.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// P.k = (P.k * (65535 - m) + E.k * m) / 65535 for the four channels of a pixel whose
// saved coverage m is not 0; full coverage gives E itself.
inline void BlendPixel(Pixel64& p, const Pixel64& e, uint32_t m) {
  if (m == 0) return;
  if (m == 65535) {
    p = e;
    return;
  }
  auto blend = [m](uint32_t pk, uint32_t ek) {
    return static_cast<uint16_t>((pk * (65535u - m) + ek * m) / 65535u);
  };
  p.blue = blend(p.blue, e.blue);
  p.green = blend(p.green, e.green);
  p.red = blend(p.red, e.red);
  p.alpha = blend(p.alpha, e.alpha);
}

// BlendPixel for count pixels pixelStride apart and their saved coverage (null: every
// pixel fully covered).
void BlendByCoverage(Pixel64* pixels, const Pixel64* flipped, const uint16_t* coverage,
                     size_t count, size_t pixelStride);

class FlipFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;

  // Rows come from the other side of the bounds: row y takes row
  // boundsTop + boundsBottom - 1 - y. While the filter is used in category 0x10000 the
  // bounds are the active selection's. Code 1000; E_OUTOFMEMORY without hand-back when
  // the buffers cannot be allocated.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;
};

// The coverage (alpha) of every region pixel, saved before the pixels are overwritten.
struct SavedCoverage {
  // Allocated in any case, so that a region too large for it fails alike; left unwritten
  // when every pixel is fully covered.
  TrackedArray<uint16_t> table;
  bool full = false;
  explicit operator bool() const { return table != nullptr; }
  // The coverage from pixel `offset` on, as BlendByCoverage takes it.
  const uint16_t* from(size_t offset) const { return full ? nullptr : table.get() + offset; }
};

// Saves the coverage of the region's count pixels; an empty table on failure.
SavedCoverage SaveCoverage(const FilterRegion& region, size_t count);

}  // namespace kelv
