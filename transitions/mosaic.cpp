// The mosaic transition.
#include "transitions/mosaic.h"

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"
#include "win32/crt.h"

namespace kelv {

namespace {

// Dialog 141: two numeric fields 2..4000; the records allow 1..4000.
constexpr SettingRow kSettingRows[] = {
    {.index = MosaicTransition::kColumns,
     .name = "columns",
     .meaning = "number of tiles across",
     .type = kSettingInteger,
     .value = 10,
     .minimum = 1,
     .maximum = 4000,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField | kRowKeepsRecordRange,
     .control = WithRange(Field(IDC_MOSAIC_COLUMNS, 0, 1, 10), 2, 4000, 10)},
    {.index = MosaicTransition::kRows,
     .name = "rows",
     .meaning = "number of tiles down",
     .type = kSettingInteger,
     .value = 10,
     .minimum = 1,
     .maximum = 4000,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField | kRowKeepsRecordRange,
     .control = WithRange(Field(IDC_MOSAIC_ROWS, 0, 1, 10), 2, 4000, 10)},
};

// The edge of tile k of count over extent pixels, in 64 bits.
int32_t TileEdge(int64_t k, int64_t extent, int64_t count) {
  // Neighbouring tiles share an edge because both take it from this formula, and the last tile
  // ends exactly at extent. For 100 pixels in 3 tiles the edges are 0, 33, 66 and 100.
  return static_cast<int32_t>(k * extent / count);
}

}  // namespace

MosaicTransition::MosaicTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  // Apply indexes kSettingRows by the Setting values, so the rows must stay in enum order.
  DeclareSettings(kSettingRows);
}

HRESULT STDMETHODCALLTYPE MosaicTransition::Apply(ITransitionHost* host, float progress, float,
                                                  int32_t, int32_t, int32_t width, int32_t height,
                                                  uint32_t startFrame, uint32_t endFrame,
                                                  uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  const int32_t cols = Integer(kSettingRows[kColumns]);
  const int32_t rows = Integer(kSettingRows[kRows]);
  // Reseeding on each call gives a tile the same number every time, so with unchanged settings a
  // tile shown at one progress stays shown at a higher one.
  crt::srand(1);
  HRESULT status = host->CopyFrame(startFrame, destinationFrame);
  if (status < 0) return status;
  // A negative size counts as 0: every tile is then empty and only the copied start frame remains.
  const int64_t w = width > 0 ? width : 0;
  const int64_t h = height > 0 ? height : 0;
  // Room for the largest tile, since rounding adds at most one pixel to the truncated quotient:
  // 100 pixels in 3 tiles need 33 + 1 = 34.
  TrackedBuffer<Pixel32> tile(static_cast<size_t>((w / cols + 1) * (h / rows + 1)));
  if (!tile) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      // A number is drawn for every tile, empty or not, so the order stays fixed.
      const int r = crt::rand();
      // r = 16384 gives a threshold just above 0.5, so its tile is still missing at progress 0.5.
      // The negated test also skips the tile when progress is NaN.
      if (!(progress >= r * (1.0 / 32767))) continue;
      const int32_t left = TileEdge(j, w, cols);
      const int32_t right = TileEdge(j + 1, w, cols);
      const int32_t top = TileEdge(i, h, rows);
      const int32_t bottom = TileEdge(i + 1, h, rows);
      // More tiles than pixels leave some empty: 2 pixels in 4 tiles have the edges 0, 0, 1, 1 and
      // 2.
      if (left >= right || top >= bottom) continue;
      status = host->ReadFramePixels32(endFrame, left, top, right, bottom, tile.get());
      if (status < 0) return status;
      status =
          host->WriteFramePixels32(destinationFrame, left, top, right, bottom, tile.get(), 1000);
      if (status < 0) return status;
    }
  }
  return status;
}

OptionPage* MosaicTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage(PageRequestFor(site));
}

}  // namespace kelv
