// The linear gradient filter (BMPLinearGradCF): colour bands along a direction at any
// angle across the selection's bounds, handed back as paint (code 1002).
#pragma once

#include "colorfilters/gradient_bands.h"

namespace kelv {

// The fixed-point walk of the band position G (14 fraction bits) over a region.
struct LinearSteps {
  int64_t column = 0;  // D, added after each pixel
  int64_t row = 0;     // E, added to the row start after each row
  int64_t end = 0;     // U = (n - 1) * 16384
  __int128 start = 0;  // G0 at the region's top-left pixel
};

// o = (1 - scaling) * max + min, theta = angle * 0.0174532925, Bm = the smaller side of
// the bounds; D = trunc(o (A sin theta / Bm) 16384), E = trunc(o (A cos theta / Bm) 16384)
// with A = n - 1; G0 puts the centre of the bounds in the middle of the band range.
LinearSteps ComputeLinearSteps(const FilterRegion& region, int32_t bandCount, double angle,
                               double scaling, const LinearStretch& stretch);

// Paints the region's buffer: beyond either end of the range the end band's colour
// (coverage 0 included, with alpha 0), inside it the interpolated bands where the
// coverage is not 0.
void PaintLinearGradient(FilterRegion& region, const BandTable& bands, const LinearSteps& steps);

class LinearGradientFilter : public GradientFilter {
 public:
  enum Setting : uint32_t {
    kAngle = kBandSettingCount,  // 66, degrees
    kScaling = 67,               // 0..1
  };

  LinearGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Nothing is handed back for an empty region; otherwise code 1002 and 0.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
