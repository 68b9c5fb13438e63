// The sharpen filter.
#include "colorfilters/sharpen.h"

#include <cmath>
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {
namespace {

// trunc(value) clamped to a channel; the clamp comes first so that no real overflows
// the conversion (the result is the same).
inline uint16_t ToChannel(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 65535.0f) return 65535;
  return static_cast<uint16_t>(value);
}

}  // namespace

SharpenKernel MakeSharpenKernel(int32_t sharpen) {
  const auto e = static_cast<float>(6.01 - 0.6 * std::sqrt(static_cast<double>(sharpen)));
  SharpenKernel kernel = {
      {0.0f, -1.0f, 0.0f, -1.0f, e + 4.0f, -1.0f, 0.0f, -1.0f, 0.0f}, 1.0f / e, 0.0f};
  return kernel;
}

void SharpenPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                   const SharpenKernel& kernel) {
  const size_t stride = static_cast<size_t>(width) + 2;
  // A tap of weight 0 adds +0 to the running sum, which leaves it as it is; only the
  // other taps are visited, in the same order.
  struct Tap {
    size_t offset;
    float weight;
  } taps[9];
  int tapCount = 0;
  for (int i = 0; i < 9; ++i) {
    if (kernel.weights[i] != 0.0f) {
      taps[tapCount++] = Tap{static_cast<size_t>(i / 3) * stride + i % 3, kernel.weights[i]};
    }
  }
  for (int32_t y = 0; y < height; ++y) {
    // The neighbourhood of output pixel x starts at the source pixel above and left of it.
    const Pixel64* corner = source + static_cast<size_t>(y) * stride;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      float red = 0.0f, green = 0.0f, blue = 0.0f;
      for (int t = 0; t < tapCount; ++t) {
        const Pixel64& s = corner[x + taps[t].offset];
        red += taps[t].weight * static_cast<float>(s.red);
        green += taps[t].weight * static_cast<float>(s.green);
        blue += taps[t].weight * static_cast<float>(s.blue);
      }
      out[x].red = ToChannel(red * kernel.scale + kernel.offset);
      out[x].green = ToChannel(green * kernel.scale + kernel.offset);
      out[x].blue = ToChannel(blue * kernel.scale + kernel.offset);
    }
  }
}

SharpenFilter::SharpenFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE SharpenFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                               uint32_t) {
  // Above 100 the centre weight falls to zero or below and the scale is unbounded.
  const SharpenKernel kernel = MakeSharpenKernel(Integer(kRows[kSharpen]));
  return ApplyWithSource(host, region, kResultFiltered, 1, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
                           SharpenPixelsVector(source, pixels, g.width, g.height, kernel);
#else
                           SharpenPixels(source, pixels, g.width, g.height, kernel);
#endif
                         });
}

OptionPage* SharpenFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPSharpenCF, SharpenFilter, 0xB000, IDS_CF_SHARPEN, IDD_SHARPEN, IDB_CF_SHARPEN)

}  // namespace kelv
