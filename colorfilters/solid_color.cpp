// The solid color filter.
#include "colorfilters/solid_color.h"
#include "resources/resource_ids.h"

namespace kelv {

// Paints a region with one of two colours supplied by the host and hands it back through
// PutPixels. Apply picks the cheapest of three loops from the colour's alpha: an opaque colour
// needs only its channels written, a translucent alternate colour scales the coverage, and a
// translucent paint colour is mixed with source pixels fetched from the host. In each loop the
// output pixel's alpha carries coverage, not the colour's opacity.
void FillColorChannels(Pixel64* pixels, size_t count, Pixel64 c) {
  for (size_t i = 0; i < count; ++i) {
    pixels[i].blue = c.blue;
    pixels[i].green = c.green;
    pixels[i].red = c.red;
  }
}

void PaintCovered(Pixel64* pixels, size_t count, Pixel64 c) {
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    if (p.alpha == 0) continue;
    p.blue = c.blue;
    p.green = c.green;
    p.red = c.red;
    // Half opacity halves the coverage: c.alpha 32768 on a fully covered pixel stores 32768.
    p.alpha = static_cast<uint16_t>(MulDiv65535(c.alpha, p.alpha));
  }
}

void CompositeOverSource(const Pixel64* source, Pixel64* pixels, size_t count, Pixel64 c) {
  const uint32_t a = c.alpha;
  for (size_t i = 0; i < count; ++i) {
    const Pixel64& s = source[i];
    Pixel64& p = pixels[i];
    const uint32_t b = s.alpha;
    // The combined opacity; the stored values are 16 bits wide.
    const uint32_t u = (b + a - MulDiv65535(a, b)) & 0xFFFF;
    if (u == 0) continue;
    // Over an opaque source with a = 32768, u is 65535 and d is 32768, an even mix. Over a
    // transparent source u equals a, so d is 65535 and the source's colour drops out.
    const uint32_t d = (a * 65535u / u) & 0xFFFF;  // the colour's share
    const uint32_t e = 65535u - d;
    // Since e + d is 65535, the sum is at most 65535 * 65535, which still fits in 32 unsigned
    // bits.
    p.blue = static_cast<uint16_t>((s.blue * e + c.blue * d) / 65535u);
    p.green = static_cast<uint16_t>((s.green * e + c.green * d) / 65535u);
    p.red = static_cast<uint16_t>((s.red * e + c.red * d) / 65535u);
    p.alpha = static_cast<uint16_t>(MulDiv65535(p.alpha, a));
  }
}

HRESULT STDMETHODCALLTYPE SolidColorFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                  uint32_t flags) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, 0, &geometry)) return E_OUTOFMEMORY;
  const size_t count = geometry.pixelCount();
  region->resultCode = kResultPaint;

  Pixel64 c = {};
  if (flags & kApplyAlternate) {
    host->GetAlternateColor(&c);
    if (c.alpha == 65535) {
      // Opaque paint would scale each coverage by 65535 / 65535, so alpha can stay as it is.
      FillColorChannels(region->pixels, count, c);
    } else {
      PaintCovered(region->pixels, count, c);
    }
  } else {
    host->GetColor(&c);
    if (c.alpha == 65535) {
      FillColorChannels(region->pixels, count, c);
    } else if (c.alpha == 0) {
      // Nothing to paint: no hand-back at all.
      return S_OK;
    } else {
      TrackedArray<Pixel64> source = AllocateTracked<Pixel64>(count);
      if (!source) return E_OUTOFMEMORY;
      RequestPixels(host, *region, 0, region->format, source.get());
      CompositeOverSource(source.get(), region->pixels, count, c);
      // The colours are already mixed with the source here, so the code must change before
      // PutPixels receives it.
      region->resultCode = kResultPaintOver;
    }
  }
  host->PutPixels(region, region->resultCode);
  return S_OK;
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPDrawCF, SolidColorFilter, 0x3000, IDS_CF_SOLID_COLOR, IDD_NO_SETTINGS,
                  0 /* no toolbar bitmap */)

}  // namespace kelv
