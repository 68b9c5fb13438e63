// The flip filter (BMPFlipCF): turns the selected area upside down within its bounds,
// blended with the pixel in place by the coverage.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

// P.k = (P.k * (65535 - m) + E.k * m) / 65535 for the four channels of each of count
// pixels whose saved coverage m is not 0.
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

// Saves the coverage (alpha) of every region pixel into a new table; null on failure.
TrackedArray<uint16_t> SaveCoverage(const FilterRegion& region, size_t count);

}  // namespace kelv
