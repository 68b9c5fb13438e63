// The grayscale filter.
#include "colorfilters/grayscale.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
namespace kelv {

// Turns pixels grey by writing the truncated mean of the three colours to each colour channel, and
// scales the coverage held in alpha by the blend. Apply reads the blend once and gives
// ApplyWithSource two callbacks, one that reads a separate source buffer and one that works in
// place on fully covered pixels. Builds with vector kernels run the vector versions instead.
void GrayscalePixels(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend) {
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    const uint32_t m = p.alpha;
    if (m == 0) continue;
    const Pixel64& s = source[i];
    // Three 16-bit channels can sum to 196605, so the addition is done in 32 bits; the division
    // truncates, 10 + 20 + 31 giving 20.
    const auto g = static_cast<uint16_t>((uint32_t{s.blue} + s.green + s.red) / 3u);
    p.blue = p.green = p.red = g;
    // (m * blend) >> 16 loses up to one step against / 65535; the m >> 15 term gives
    // it back at full coverage, so blend 65535 keeps coverage 65535.
    p.alpha = static_cast<uint16_t>(((m * blend) >> 16) + (m >> 15));
  }
}

GrayscaleFilter::GrayscaleFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

void GrayscaleCoveredPixels(Pixel64* pixels, size_t count, uint32_t blend) {
  // With m = 65535 the term m >> 15 is 1, so one alpha serves the whole run: blend 32768 gives
  // 32767 + 1 = 32768. Blend must not exceed 65535, or the arithmetic overflows.
  const auto alpha = static_cast<uint16_t>(((65535u * blend) >> 16) + 1u);
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    // The pixels are their own source here, so the mean has to be taken before any channel is
    // overwritten.
    const auto g = static_cast<uint16_t>((uint32_t{p.blue} + p.green + p.red) / 3u);
    p.blue = p.green = p.red = g;
    p.alpha = alpha;
  }
}

HRESULT STDMETHODCALLTYPE GrayscaleFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                 uint32_t) {
  const auto blend = static_cast<uint32_t>(Integer(kRows[kBlend]));
  return ApplyWithSource(
      host, region, kResultFiltered, 0, SourceRules{},
      [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
        GrayscalePixelsVector(source, pixels, g.pixelCount(), blend);
#else
        GrayscalePixels(source, pixels, g.pixelCount(), blend);
#endif
      },
      [&](Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
        GrayscaleCoveredPixelsVector(pixels, g.pixelCount(), blend);
#else
        GrayscaleCoveredPixels(pixels, g.pixelCount(), blend);
#endif
      });
}

OptionPage* GrayscaleFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FilterPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPGrayScaleCF, GrayscaleFilter, 0x23000, IDS_CF_GRAYSCALE, IDD_GRAYSCALE,
                  IDB_CF_GRAYSCALE)

}  // namespace kelv
