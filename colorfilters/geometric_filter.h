// The base of the move, size and rotate filters: each builds an affine transform about
// the centre of the selection's bounds and lets the shared resampler fill the region.
#pragma once

#include "colorfilters/affine_resampler.h"
#include "colorfilters/color_filter.h"

namespace kelv {

// Record `part` of the five records of the host's fill control from `base`: 0 the mode
// (a FillMode, shown by the fill control over placeholder fillControl), then red, green,
// blue and alpha. Until the control stores its own choice: transparent, with opaque
// black as the colour.
constexpr SettingRow FillRow(uint32_t base, uint32_t part, int32_t fillControl = 0) {
  constexpr const char* kNames[] = {"mode", "red", "green", "blue", "alpha"};
  constexpr const char* kMeanings[] = {"what uncovered pixels become", "red of the fill colour",
                                       "green of the fill colour", "blue of the fill colour",
                                       "alpha of the fill colour"};
  if (part != 0) {
    return ColourChannelRow(base + part, kNames[part], kMeanings[part], part == 4 ? 65535 : 0);
  }
  return {.index = base,
          .name = kNames[0],
          .meaning = kMeanings[0],
          .type = kSettingInteger,
          .value = kFillClear,
          .minimum = 0,
          .maximum = 5,
          .control = Control(kControlFill, fillControl)};
}

class GeometricFilter : public ColorFilter {
 public:
  // Declares the filter's settings; fillBase is the first of the five fill records among
  // them (FillRow).
  GeometricFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor, SettingRows rows,
                  uint32_t fillBase);

  // Builds the transform, the fill colour and resamples; hands the region back with
  // code 1000 and returns the status of PutPixels. A transform without an inverse or a
  // failing host read hands nothing back and returns the failure.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  // The filter's forward transform for a region (its bounds and scale).
  virtual AffineTransform BuildTransform(const FilterRegion& region) const = 0;

  // The centre of the region's bounds.
  static double CentreX(const FilterRegion& region) {
    return (static_cast<double>(region.boundsLeft) + region.boundsRight) * 0.5;
  }
  static double CentreY(const FilterRegion& region) {
    return (static_cast<double>(region.boundsTop) + region.boundsBottom) * 0.5;
  }

 private:
  // Fill record `part` (0 the mode, 1..4 the colour) as the filter's rows declare it.
  const SettingRow& FillRecord(uint32_t part) const;

  uint32_t fillBase_;
};

// The fill colour F of a fill choice: the colour records for mode 2 (red to c2, green
// to c1, blue to c0), the host's replace colour for mode 3, transparent black for every
// other mode.
Pixel64 FillColour(IBitmapCanvas* host, int32_t mode, int32_t red, int32_t green, int32_t blue,
                   int32_t alpha);

}  // namespace kelv
