// The elliptical gradient filter (BMPEllipticalGradCF): colour bands in ellipses
// outward from a centre in the selection's bounds, handed back as paint (code 1002).
#pragma once

#include "colorfilters/gradient_bands.h"
#include "ui/number_format.h"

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
#if KELV_VECTOR_KERNELS
// PaintEllipticalGradient on vectors of pixels: the same pixels.
void PaintEllipticalGradientVector(FilterRegion& region, const BandTable& bands,
                                   const EllipseGeometry& ellipse);
#endif

// A scaling 0..1 on a slider in hundredths with a percent label.
constexpr SettingRow EllipseScalingRow(uint32_t index, const char* name, const char* meaning,
                                       int32_t slider, int32_t label) {
  return {
      .index = index,
      .name = name,
      .meaning = meaning,
      .type = kSettingReal,
      .value = 0.0,
      .minimum = 0.0,
      .maximum = 1.0,
      .continuous = 1,
      .flags = kRowPassesNaN,
      .unit = "%",
      .shownScale = 100.0,
      .control = WithLabel(WithRange(Slider(slider, 5), 0, 100, 0), label, 0, 0, kNumberPercent)};
}
// An offset -1..1 on a slider 0..200, its label position * 0.01 - 1 with two decimals.
constexpr SettingRow EllipseOffsetRow(uint32_t index, const char* name, const char* meaning,
                                      int32_t slider, int32_t label) {
  return {
      .index = index,
      .name = name,
      .meaning = meaning,
      .type = kSettingReal,
      .value = 0.0,
      .minimum = -1.0,
      .maximum = 1.0,
      .continuous = 1,
      .flags = kRowPassesNaN,
      .shownDecimals = 2,
      .control = WithLabel(WithRange(Slider(slider, 10), 0, 200, 100), label, 1, 2, 0, 0.01, -1.0)};
}

class EllipticalGradientFilter : public GradientFilter {
 public:
  enum Setting : uint32_t {
    kLockScale = kBandSettingCount,  // 66, check box; only the page reads it
    kXScaling = 67,
    kYScaling = 68,
    kXOffset = 69,  // -1 puts the centre on the left edge
    kYOffset = 70,  // +1 puts the centre on the top edge
  };
  // Dialog 132: the band editor, "Lock Scale" (ticked at first), the two scalings on
  // sliders in hundredths (page 5, percent labels) and the two offsets on sliders 0..200
  // standing for -1..1 (page 10, labels with two decimals): each record is its slider's
  // position * 0.01 from the record's minimum. The reals are used as they stand, a NaN
  // included.
  static constexpr auto kRows = WithBandRows({
      {.index = kLockScale,
       .name = "lock",
       .meaning = "1: the two scalings move together",
       .type = kSettingInteger,
       .value = 1,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_ELLIPTICAL_LOCK)},
      EllipseScalingRow(kXScaling, "scaling.x", "horizontal stretch of the bands, 0..1",
                        IDC_ELLIPTICAL_X_SCALING, IDC_ELLIPTICAL_X_SCALING_LABEL),
      EllipseScalingRow(kYScaling, "scaling.y", "vertical stretch of the bands, 0..1",
                        IDC_ELLIPTICAL_Y_SCALING, IDC_ELLIPTICAL_Y_SCALING_LABEL),
      EllipseOffsetRow(kXOffset, "offset.x", "centre from the left (-1) to the right edge (1)",
                       IDC_ELLIPTICAL_X_OFFSET, IDC_ELLIPTICAL_X_OFFSET_LABEL),
      EllipseOffsetRow(kYOffset, "offset.y", "centre from the bottom (-1) to the top edge (1)",
                       IDC_ELLIPTICAL_Y_OFFSET, IDC_ELLIPTICAL_Y_OFFSET_LABEL),
  });
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  EllipticalGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Nothing is handed back for an empty region; otherwise code 1002 and 0.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
