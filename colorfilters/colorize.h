// The colorize filter (BMPColorizeCF): tints the pixels toward a colour, blended with
// the source by the colour's alpha.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// The tint colour and blend; each 0..65535.
struct ColorizeTint {
  uint32_t red;
  uint32_t green;
  uint32_t blue;
  uint32_t blend;
};

// For every pixel (the coverage is not looked at): with blend 0 the source pixel, all
// four channels; otherwise each colour channel multiplied toward the tint below mid
// lightness and screened from it toward white above, blended with the source. Alpha is
// then not written.
void ColorizePixels(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint);
// ColorizePixels for pixels that all have coverage 65535, their source read into
// `pixels` itself: the same pixels (with blend 0 the source as it is, otherwise alpha
// 65535).
void ColorizeCoveredPixels(Pixel64* pixels, size_t count, ColorizeTint tint);
#if KELV_VECTOR_KERNELS
// ColorizePixels and ColorizeCoveredPixels on vectors of pixels: the same pixels.
void ColorizePixelsVector(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint);
void ColorizeCoveredPixelsVector(Pixel64* pixels, size_t count, ColorizeTint tint);
#endif

class ColorizeFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kRed = 0, kGreen = 1, kBlue = 2, kBlend = 3 };
  // Dialog 121: a colour control made by the host over its placeholder, opaque red at
  // first; its red, green, blue and alpha are the four records.
  static constexpr SettingRow kRows[] = {
      ColourChannelRow(kRed, "red", "red of the tint", 65535, IDC_COLORIZE_COLOR),
      ColourChannelRow(kGreen, "green", "green of the tint", 0),
      ColourChannelRow(kBlue, "blue", "blue of the tint", 0),
      ColourChannelRow(kBlend, "blend", "share of the tint (the colour's alpha)", 65535),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  ColorizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
