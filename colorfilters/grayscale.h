// The grayscale filter (BMPGrayScaleCF): the mean of the three colour channels, with
// the coverage scaled by the blend.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

// For every pixel with coverage m != 0: all three colour channels become
// (blue + green + red) / 3 of the source, alpha ((m * blend) >> 16) + (m >> 15).
void GrayscalePixels(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend);
// GrayscalePixels for pixels that all have coverage 65535, their source read into
// `pixels` itself: the same colours, and alpha ((65535 * blend) >> 16) + 1.
void GrayscaleCoveredPixels(Pixel64* pixels, size_t count, uint32_t blend);
#if KELV_VECTOR_KERNELS
// GrayscalePixels and GrayscaleCoveredPixels on vectors of pixels (blend at most
// 65535): the same pixels.
void GrayscalePixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend);
void GrayscaleCoveredPixelsVector(Pixel64* pixels, size_t count, uint32_t blend);
#endif

class GrayscaleFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBlend = 0 };
  // Dialog 125: the blend slider in the coverage's own units, its label in percent.
  static constexpr SettingRow kRows[] = {
      {.index = kBlend,
       .name = "blend",
       .meaning = "share of the grey in the result",
       .type = kSettingInteger,
       .value = 65535,
       .minimum = 0,
       .maximum = 65535,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .unit = "%",
       .shownScale = 100.0 / 65535.0,
       .control = WithLabel(Slider(IDC_GRAYSCALE_BLEND, 1000), IDC_GRAYSCALE_BLEND_LABEL, 0, 0,
                            kNumberPercent, 100.0 / 65535.0)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  GrayscaleFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
