// The mirror filter.
#include "colorfilters/mirror.h"

#include <algorithm>

#include "colorfilters/flip.h"
#include "resources/resource_ids.h"

namespace kelv {

HRESULT STDMETHODCALLTYPE MirrorFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry g;
  if (!MeasureRegion(*region, 0, &g)) return E_OUTOFMEMORY;

  // Columns are read one at a time as before, into a block of kBlock column buffers, and
  // blended a row of the block at a time, so the region is walked along its rows.
  constexpr int32_t kBlock = 16;
  const size_t height = static_cast<size_t>(g.height);
  // Column buffers a cache line further apart than their length, so that the block's
  // rows do not all fall into the same cache sets.
  const size_t stride = height + 8;
  const SavedCoverage coverage = SaveCoverage(*region, g.pixelCount());
  TrackedArray<Pixel64> columns =
      AllocateTracked<Pixel64>(static_cast<size_t>(std::min(kBlock, g.width)) * stride);
  if ((!coverage && g.pixelCount() != 0) || (!columns && g.height != 0)) return E_OUTOFMEMORY;

  RequestPixels(host, *region, 0, region->format, region->pixels);
  // A read that fails leaves its buffer as the last read left it.
  const Pixel64* last = nullptr;
  for (int32_t first = 0; first < g.width; first += kBlock) {
    const int32_t count = std::min(kBlock, g.width - first);
    bool read[kBlock] = {};
    for (int32_t k = 0; k < count; ++k) {
      const int64_t x = int64_t{region->left} + first + k;
      const int64_t mirrored = int64_t{region->boundsLeft} + region->boundsRight - 1 - x;
      if (mirrored < INT32_MIN || mirrored >= INT32_MAX) continue;
      Pixel64* column = columns.get() + static_cast<size_t>(k) * stride;
      PixelRequest request{static_cast<int32_t>(mirrored),
                           region->top,
                           static_cast<int32_t>(mirrored + 1),
                           region->bottom,
                           region->format,
                           column};
      if (FAILED(host->GetPixels(&request)) && last && last != column) {
        std::copy(last, last + height, column);
      }
      last = column;
      read[k] = true;
    }
    for (size_t j = 0; j < height; ++j) {
      const size_t offset = j * static_cast<size_t>(g.width) + static_cast<size_t>(first);
      Pixel64* row = region->pixels + offset;
      const uint16_t* rowCoverage = coverage.from(offset);
      for (int32_t k = 0; k < count; ++k) {
        if (!read[k]) continue;
        const Pixel64& e = columns[static_cast<size_t>(k) * stride + j];
        if (rowCoverage) {
          BlendPixel(row[k], e, rowCoverage[k]);
        } else {
          row[k] = e;
        }
      }
    }
  }
  HandBack(host, region, kResultFinal);
  return S_OK;
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPMirrorCF, MirrorFilter, 0x10000, IDS_CF_MIRROR, IDD_NO_SETTINGS, IDB_CF_MIRROR)

}  // namespace kelv
