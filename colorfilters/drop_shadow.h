// The drop shadow filter (BMPShadowCF): a blurred, offset, coloured copy of the
// selection's shape, handed back on its own rectangle with code 1015.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"

namespace kelv {

// The blur kernel for radius o into taps[0 .. 2o]: n = 2o + 1 taps,
// K[i] = trunc(255 exp(-((i - G) 1.3 / G)^2)) with G = n / 2. Returns the sum of the taps.
uint64_t ShadowKernel(int64_t radius, uint32_t* taps);

// The blur of the selection's coverage over the working rectangle M (width x height
// Pixel32, coverage in the alpha byte), in place: the horizontal pass writes byte 2 of
// the pixels radius.. of each row, the vertical pass byte 1 of the rows radius.. of each
// column. Byte 1 then holds the blurred coverage wherever both passes reached.
void BlurCoverage(Pixel32* mask, int64_t width, int64_t height, int64_t radius,
                  const uint32_t* taps, uint64_t tapSum);

// The shadow pixels of R (width x height, row by row) from the blurred coverage b at
// R's place in M (rOffset) and the raw coverage q at R''s place (shiftedOffset): colour
// channels of C and alpha ((255 - q) b C.alpha) >> 16 where b != 0 and q != 255, else 0.
void ComposeShadow(const Pixel32* mask, int64_t maskWidth, int64_t rOffsetX, int64_t rOffsetY,
                   int64_t shiftedOffsetX, int64_t shiftedOffsetY, int64_t width, int64_t height,
                   Pixel64 colour, Pixel64* out);

// A shadow offset in pixels, in a numeric field.
constexpr SettingRow ShadowOffsetRow(uint32_t index, const char* name, const char* meaning,
                                     int32_t field) {
  return {.index = index,
          .name = name,
          .meaning = meaning,
          .type = kSettingInteger,
          .value = 10,
          .minimum = -1000,
          .maximum = 1000,
          .continuous = 1,
          .flags = kRowStoredByControl | kRowKeepsRecordRange | kRowIntegerField,
          .unit = "px",
          .control = WithRange(Field(field, 0, 1.0, 10.0), -4000, 4000, 10)};
}

class DropShadowFilter : public ColorFilter {
 public:
  enum Setting : uint32_t {
    kHorizontal = 0,  // pixels, positive moves the shadow right
    kVertical = 1,    // pixels, positive moves the shadow up
    kBlur = 2,        // blur radius in pixels, a real
    kRed = 3,
    kGreen = 4,
    kBlue = 5,
    kAlpha = 6,
  };
  // Dialog 116: the two offsets in numeric fields (-4000..4000, stored with the record
  // range -1000..1000 and used as they stand), the blur on a slider (label: its plain
  // value; a NaN is Apply's own to handle) and the host's colour control, quarter grey at
  // half opacity at first.
  static constexpr SettingRow kRows[] = {
      ShadowOffsetRow(kHorizontal, "horizontal", "shadow offset to the right",
                      IDC_SHADOW_HORIZONTAL),
      ShadowOffsetRow(kVertical, "vertical", "shadow offset upward", IDC_SHADOW_VERTICAL),
      {.index = kBlur,
       .name = "blur",
       .meaning = "blur radius of the shadow",
       .type = kSettingReal,
       .value = 5.0,
       .minimum = 0.0,
       .maximum = 100.0,
       .continuous = 1,
       .flags = kRowStoredByControl | kRowPassesNaN,
       .unit = "px",
       .control = WithLabel(Slider(IDC_SHADOW_BLUR, 5), IDC_SHADOW_BLUR_LABEL, 0, 0, 0)},
      ColourChannelRow(kRed, "red", "red of the shadow", 16384, IDC_SHADOW_COLOR),
      ColourChannelRow(kGreen, "green", "green of the shadow", 16384),
      ColourChannelRow(kBlue, "blue", "blue of the shadow", 16384),
      ColourChannelRow(kAlpha, "alpha", "opacity of the shadow", 32768),
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  DropShadowFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Reads the selection's coverage around the region, blurs it and hands back the
  // shadow on its own record (the region's rectangle, grown by the blur radius at the
  // bounds' left and top edges, offset by the shadow offset) with code 1015. Returns 0,
  // or E_OUTOFMEMORY / E_INVALIDARG without hand-back when the working buffers cannot
  // be had.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
