// The elliptical gradient filter (BMPEllipticalGradCF): colour bands in ellipses
// outward from a centre in the selection's bounds, handed back as paint (code 1002).
#pragma once

#include "colorfilters/gradient_bands.h"

namespace kelv {

// The centre and the band units per pixel of the ellipses.
struct EllipseGeometry {
  double cx = 0;
  double cy = 0;
  double fx = 0;
  double fy = 0;
};

// gx, gy = half the bounds' width and height (integers); cx = gx (X offset + 1) +
// boundsLeft, cy = (1 - Y offset) gy + boundsTop; C = (n - 1) / min(gx, gy),
// fx = C (X min + (X max - X min)(1 - X scaling)), fy likewise.
EllipseGeometry ComputeEllipse(const FilterRegion& region, int32_t bandCount, double xScaling,
                               double yScaling, double xOffset, double yOffset,
                               const EllipticalStretch& stretch);

// Paints every covered pixel from its band distance J = sqrt((x - cx)^2 fx^2 +
// (y - cy)^2 fy^2): the last band beyond n - 1, else the interpolated bands.
void PaintEllipticalGradient(FilterRegion& region, const BandTable& bands,
                             const EllipseGeometry& ellipse);

class EllipticalGradientFilter : public GradientFilter {
 public:
  enum Setting : uint32_t {
    kLockScale = kBandSettingCount,  // 66, check box; only the page reads it
    kXScaling = 67,
    kYScaling = 68,
    kXOffset = 69,  // -1 puts the centre on the left edge
    kYOffset = 70,  // +1 puts the centre on the top edge
  };

  EllipticalGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Nothing is handed back for an empty region; otherwise code 1002 and 0.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
