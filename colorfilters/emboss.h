// The emboss filter (BMPEmbossCF): the difference of each pixel to its right neighbour,
// scaled by the strength, around mid grey.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

struct EmbossParameters {
  float strength;  // the setting, in single precision
  uint32_t blend;  // 0..65535, scales the coverage
  bool grayscale;  // one value from the channel sums instead of one per channel
};

// source holds (width + 2) x (height + 2) pixels: the region with a border of one pixel.
// For every pixel with coverage m != 0: clamp(trunc(strength * (C - R)) + 32767) with C
// the pixel and R its right neighbour, per channel or from the channel sums; alpha
// ((m * blend) >> 16) + (m >> 15). Pixels with coverage 0 are untouched.
void EmbossPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                  EmbossParameters parameters);
#if KELV_VECTOR_KERNELS
// EmbossPixels on vectors of pixels: the same pixels.
void EmbossPixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                        EmbossParameters parameters);
#endif

class EmbossFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kStrength = 0, kBlend = 1, kGrayscale = 2 };
  // Dialog 117: strength in thousandths (the record is slider / 1000, its limits the
  // slider's own), blend in percent (the record is slider * 65535 / 100) and
  // "Grayscale", initially ticked. The strength is held only to a float's meaningful
  // range, and a NaN is the kernel's to handle.
  static constexpr SettingRow kRows[] = {
      {.index = kStrength,
       .name = "strength",
       .meaning = "depth of the relief",
       .type = kSettingReal,
       .value = 1.0,
       .minimum = 100.0,
       .maximum = 10000.0,
       .continuous = 1,
       .flags = kRowKeepsRecordRange | kRowRangeInControlUnits | kRowPassesNaN,
       .low = -1e30,
       .high = 1e30,
       .shownDecimals = 2,
       .control = WithLabel(WithRange(Slider(IDC_EMBOSS_STRENGTH, 1000, 10), 100, 10000, 1000),
                            IDC_EMBOSS_STRENGTH_LABEL, 1, 2, 0, 0.001)},
      {.index = kBlend,
       .name = "blend",
       .meaning = "share of the relief in the result",
       .type = kSettingInteger,
       .value = 65535,
       .minimum = 0,
       .maximum = 65535,
       .continuous = 1,
       .flags = kRowKeepsRecordRange,
       .unit = "%",
       .shownScale = 100.0 / 65535.0,
       .control = WithLabel(WithRange(Slider(IDC_EMBOSS_BLEND, 100), 0, 100, 100),
                            IDC_EMBOSS_BLEND_LABEL, 0, 0, kNumberPercent)},
      {.index = kGrayscale,
       .name = "grayscale",
       .meaning = "1: one relief from the channel sums",
       .type = kSettingInteger,
       .value = 1,
       .minimum = 0,
       .maximum = 1,
       .control = Control(kControlCheck, IDC_EMBOSS_GRAYSCALE)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  EmbossFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
