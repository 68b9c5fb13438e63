// The flip filter.
#include "colorfilters/flip.h"
#include "resources/resource_ids.h"

namespace kelv {

// Replaces each row of a region with its mirror row, mixed in by coverage. Apply first saves the
// coverage, because fetching the source pixels overwrites the alpha that holds it. It then asks
// the host for one mirrored row at a time and blends that over the source already in place.
void BlendByCoverage(Pixel64* pixels, const Pixel64* flipped, const uint16_t* coverage,
                     size_t count, size_t pixelStride) {
  if (!coverage) {
    for (size_t i = 0; i < count; ++i) pixels[i * pixelStride] = flipped[i];
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    // The coverage is stepped by pixelStride like the pixels, while flipped is read as a packed
    // run.
    BlendPixel(pixels[i * pixelStride], flipped[i], coverage[i * pixelStride]);
  }
}

SavedCoverage SaveCoverage(const FilterRegion& region, size_t count) {
  SavedCoverage saved;
  saved.table = AllocateTracked<uint16_t>(count);
  if (!saved.table) return saved;
  const Pixel64* pixels = region.pixels;
  size_t i = 0;
  while (i < count && pixels[i].alpha == 65535) ++i;
  // Also true for a count of 0, where the scan ends at once.
  saved.full = i == count;
  if (saved.full) return saved;
  for (i = 0; i < count; ++i) saved.table[i] = pixels[i].alpha;
  return saved;
}

HRESULT STDMETHODCALLTYPE FlipFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry g;
  if (!MeasureRegion(*region, 0, &g)) return E_OUTOFMEMORY;

  // Held in 64 bits because the sum of two 32-bit bounds can overflow.
  int64_t boundsTop = region->boundsTop;
  int64_t boundsBottom = region->boundsBottom;
  if (context_.category == 0x10000) {
    ISelectionMask* selection = nullptr;
    host->GetSelection(&selection);
    if (selection && selection->IsActive() != 0) {
      // Starts as the region's own bounds and is passed in to be replaced by the selection's; only
      // top and bottom are used afterwards.
      RECT rect = {region->boundsLeft, region->boundsTop, region->boundsRight,
                   region->boundsBottom};
      selection->GetBounds(&rect);
      boundsTop = rect.top;
      boundsBottom = rect.bottom;
    }
  }

  // Both tables before the buffer is touched, so a failure leaves nothing half done.
  const SavedCoverage coverage = SaveCoverage(*region, g.pixelCount());
  TrackedArray<Pixel64> row = AllocateTracked<Pixel64>(static_cast<size_t>(g.width));
  // A null table counts as a failure only if it had something to hold, so an empty region goes on.
  if ((!coverage && g.pixelCount() != 0) || (!row && g.width != 0)) return E_OUTOFMEMORY;

  // Every pixel starts as its own source pixel.
  RequestPixels(host, *region, 0, region->format, region->pixels);
  for (int32_t j = 0; j < g.height; ++j) {
    const int64_t y = int64_t{region->top} + j;
    // With bounds 10 to 20, row 10 takes row 19 and row 19 takes row 10; the bottom bound is
    // exclusive, hence the - 1.
    const int64_t mirrored = boundsTop + boundsBottom - 1 - y;
    // INT32_MAX itself is excluded because the request's bottom is mirrored + 1. A skipped row
    // keeps its source pixels.
    if (mirrored < INT32_MIN || mirrored >= INT32_MAX) continue;
    PixelRequest request{region->left,   static_cast<int32_t>(mirrored),
                         region->right,  static_cast<int32_t>(mirrored + 1),
                         region->format, row.get()};
    host->GetPixels(&request);
    const size_t offset = static_cast<size_t>(j) * g.width;
    BlendByCoverage(region->pixels + offset, row.get(), coverage.from(offset), g.width, 1);
  }
  HandBack(host, region, kResultFinal);
  return S_OK;
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPFlipCF, FlipFilter, 0x10000, IDS_CF_FLIP, IDD_NO_SETTINGS, IDB_CF_FLIP)

}  // namespace kelv
