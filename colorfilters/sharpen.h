// The sharpen filter (BMPSharpenCF): a 3 x 3 single-precision kernel over the colour
// channels.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

// Weights row by row (top left first), scale and offset; with e = 6.01 - 0.6 * sqrt(x)
// in single precision the kernel is the cross 0 -1 0 / -1 e+4 -1 / 0 -1 0, scale 1 / e.
struct SharpenKernel {
  float weights[9];
  float scale;
  float offset;
};

// The kernel for a sharpen setting of 1..100.
SharpenKernel MakeSharpenKernel(int32_t sharpen);

// source holds (width + 2) x (height + 2) pixels (a border of one). Every pixel, whatever
// its coverage, gets clamp(trunc(sum * scale + offset)) per colour channel, the sum taken
// in single precision over the 3 x 3 neighbourhood; alpha is not written.
void SharpenPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                   const SharpenKernel& kernel);

#if KELV_VECTOR_KERNELS
// SharpenPixels on vectors of pixels: the same pixels.
void SharpenPixelsVector(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                         const SharpenKernel& kernel);
#endif

class SharpenFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kSharpen = 0 };
  // Dialog 118: the sharpen slider 1..100, its label in percent.
  static constexpr SettingRow kRows[] = {
      {.index = kSharpen,
       .name = "amount",
       .meaning = "how strongly edges are raised",
       .type = kSettingInteger,
       .value = 50,
       .minimum = 1,
       .maximum = 100,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .unit = "%",
       .control = WithLabel(Slider(IDC_SHARPEN_AMOUNT, 10), IDC_SHARPEN_AMOUNT_LABEL, 0, 0,
                            kNumberPercent)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  SharpenFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
