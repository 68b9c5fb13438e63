// The mirror filter (BMPMirrorCF): turns the selected area left to right within the
// region's bounds, blended with the pixel in place by the coverage.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

class MirrorFilter : public ColorFilter {
 public:
  using ColorFilter::ColorFilter;

  // Column x takes column boundsLeft + boundsRight - 1 - x of the region's bounds.
  // Code 1000; E_OUTOFMEMORY without hand-back when the buffers cannot be allocated.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;
};

}  // namespace kelv
