// The mirror filter.
#include "colorfilters/mirror.h"

#include "colorfilters/flip.h"
#include "resources/resource_ids.h"

namespace kelv {

HRESULT STDMETHODCALLTYPE MirrorFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry g;
  if (!MeasureRegion(*region, 0, &g)) return E_OUTOFMEMORY;

  TrackedArray<uint16_t> coverage = SaveCoverage(*region, g.pixelCount());
  TrackedArray<Pixel64> column = AllocateTracked<Pixel64>(static_cast<size_t>(g.height));
  if ((!coverage && g.pixelCount() != 0) || (!column && g.height != 0)) return E_OUTOFMEMORY;

  RequestPixels(host, *region, 0, region->format, region->pixels);
  for (int32_t i = 0; i < g.width; ++i) {
    const int64_t x = int64_t{region->left} + i;
    const int64_t mirrored = int64_t{region->boundsLeft} + region->boundsRight - 1 - x;
    if (mirrored < INT32_MIN || mirrored >= INT32_MAX) continue;
    PixelRequest request{static_cast<int32_t>(mirrored),
                         region->top,
                         static_cast<int32_t>(mirrored + 1),
                         region->bottom,
                         region->format,
                         column.get()};
    host->GetPixels(&request);
    BlendByCoverage(region->pixels + i, column.get(), coverage.get() + i, g.height, g.width);
  }
  HandBack(host, region, kResultFinal);
  return S_OK;
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPMirrorCF, MirrorFilter, 0x10000, IDS_CF_MIRROR, IDD_NO_SETTINGS, IDB_CF_MIRROR)

}  // namespace kelv
