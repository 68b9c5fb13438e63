// The dilate and erode filters.
#include "colorfilters/dilate_erode.h"

#include <algorithm>
#include "resources/resource_ids.h"

namespace kelv {
namespace {

// Replaces each colour channel by the largest or smallest value found in the pixel and its four
// direct neighbours; diagonal ones do not count. Both Apply methods request the source with a
// border of one pixel, and the shared loop depends on that layout to read past the region's edges
// without special cases. Channels are picked independently, so a result may combine values of
// different neighbours. Alpha is never written.
template <class Pick>
void MorphPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height, Pick pick) {
  // A source row holds one border pixel on each side, whereas an output row has exactly width
  // pixels.
  const size_t stride = static_cast<size_t>(width) + 2;
  for (int32_t y = 0; y < height; ++y) {
    // The + 1 skips the left border pixel. With width 4 the stride is 6, so for y = 0 the three
    // rows start at source[1], source[7] and source[13], and here[-1] is the border pixel
    // source[6].
    const Pixel64* above = source + static_cast<size_t>(y) * stride + 1;
    const Pixel64* here = above + stride;
    const Pixel64* below = here + stride;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      Pixel64& p = out[x];
      // This tests the region's own alpha, not the source's: pixels without coverage keep their
      // colour.
      if (p.alpha == 0) continue;
      const Pixel64& c = here[x];
      const Pixel64& n = above[x];
      const Pixel64& w = here[x - 1];
      const Pixel64& e = here[x + 1];
      const Pixel64& s = below[x];
      // The nesting order does not affect a maximum or minimum. For c = 10, n = 30, w = 20, e = 5
      // and s = 25, dilating gives 30 and eroding 5.
      p.red = pick(pick(pick(c.red, n.red), pick(w.red, e.red)), s.red);
      p.green = pick(pick(pick(c.green, n.green), pick(w.green, e.green)), s.green);
      p.blue = pick(pick(pick(c.blue, n.blue), pick(w.blue, e.blue)), s.blue);
    }
  }
}

}  // namespace

// Bright areas grow by one pixel per pass, as the largest value wins.
void DilatePixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  MorphPixels(source, pixels, width, height, [](uint16_t a, uint16_t b) { return std::max(a, b); });
}

// The counterpart: the smallest value wins, so dark areas spread.
void ErodePixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height) {
  MorphPixels(source, pixels, width, height, [](uint16_t a, uint16_t b) { return std::min(a, b); });
}

HRESULT STDMETHODCALLTYPE DilateFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  // The border of 1 must match the stride in MorphPixels. No in-place kernel is passed, since
  // neighbours must be read unmodified.
  return ApplyWithSource(host, region, kResultFiltered, 1, SourceRules{},
                         [](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
                           DilatePixelsVector(source, pixels, g.width, g.height);
#else
                           DilatePixels(source, pixels, g.width, g.height);
#endif
                         });
}

HRESULT STDMETHODCALLTYPE ErodeFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  // Needs the same one-pixel border as dilation; only the kernel differs.
  return ApplyWithSource(host, region, kResultFiltered, 1, SourceRules{},
                         [](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
                           ErodePixelsVector(source, pixels, g.width, g.height);
#else
                           ErodePixels(source, pixels, g.width, g.height);
#endif
                         });
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPDilateCF, DilateFilter, 0xB000, IDS_CF_DILATE, IDD_NO_SETTINGS, IDB_CF_DILATE)
KELV_COLOR_FILTER(BMPErodeCF, ErodeFilter, 0xB000, IDS_CF_ERODE, IDD_NO_SETTINGS, IDB_CF_ERODE)

}  // namespace kelv
