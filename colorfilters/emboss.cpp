// The emboss filter.
#include "colorfilters/emboss.h"

#include <algorithm>

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {
namespace {

// trunc(s * difference) + 32767, clamped to a channel value. The product is clamped
// before it is converted so that no strength can overflow the conversion.
inline uint16_t Relief(float s, int32_t difference) {
  float scaled = s * static_cast<float>(difference);
  // Written as a negated comparison because every ordered comparison with NaN is false. The limits
  // lose nothing: -65536 + 32767 is already below 0, and 65536 + 32767 is above 65535.
  if (!(scaled > -65536.0f)) scaled = -65536.0f;  // also catches a strength that is NaN
  if (scaled > 65536.0f) scaled = 65536.0f;
  // The conversion truncates toward zero, so equal slopes up and down stay symmetric about 32767.
  // Strength 0.5 gives 33267 for a difference of 1001 and 32267 for -1001; equal neighbours give
  // 32767, a middle grey.
  int32_t v = static_cast<int32_t>(scaled) + 32767;
  return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}

// The sum can reach 196605, so it needs more than the 16 bits of a channel.
inline int32_t Sum(const Pixel64& p) {
  return int32_t{p.blue} + p.green + p.red;
}

}  // namespace

// Each covered pixel becomes the scaled difference between itself and its right neighbour. Both
// are read from source, which stays unmodified, so results already written to pixels do not feed
// into later ones.
void EmbossPixels(const Pixel64* source, Pixel64* pixels, int32_t width, int32_t height,
                  EmbossParameters parameters) {
  const size_t stride = static_cast<size_t>(width) + 2;
  const float s = parameters.strength;
  const uint32_t a = parameters.blend;
  for (int32_t y = 0; y < height; ++y) {
    // Skips the border row above and the border column on the left. The border column on the right
    // is what row[x + 1] reads for the last pixel of a row.
    const Pixel64* row = source + (static_cast<size_t>(y) + 1) * stride + 1;
    Pixel64* out = pixels + static_cast<size_t>(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      Pixel64& p = out[x];
      const uint32_t m = p.alpha;
      // Uncovered pixels keep both colour and alpha.
      if (m == 0) continue;
      const Pixel64& c = row[x];
      const Pixel64& r = row[x + 1];
      if (parameters.grayscale) {
        // The channel sums are not divided by three, so relief is stronger here: a step of 100 in
        // every channel counts as 300.
        p.blue = p.green = p.red = Relief(s, Sum(c) - Sum(r));
      } else {
        p.blue = Relief(s, int32_t{c.blue} - r.blue);
        p.green = Relief(s, int32_t{c.green} - r.green);
        p.red = Relief(s, int32_t{c.red} - r.red);
      }
      // The second term adds 1 from m = 32768 upward and makes up for the loss in the shift: with
      // m and a both 65535 the product gives 65534, and the sum is 65535 again. The product fits
      // 32 unsigned bits as long as the blend does not exceed 65535.
      p.alpha = static_cast<uint16_t>(((m * a) >> 16) + (m >> 15));
    }
  }
}

EmbossFilter::EmbossFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE EmbossFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  // Single precision as the kernel works in it; beyond float's range is beyond any
  // meaningful strength.
  const EmbossParameters parameters{static_cast<float>(Real(kRows[kStrength])),
                                    static_cast<uint32_t>(Integer(kRows[kBlend])),
                                    IntegerUnclamped(kRows[kGrayscale]) != 0};
  // The kernel walks source with a stride of width + 2, so the source supplied here must carry one
  // extra pixel on every side.
  return ApplyWithSource(host, region, kResultFiltered, 1, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
                           EmbossPixelsVector(source, pixels, g.width, g.height, parameters);
#else
                           EmbossPixels(source, pixels, g.width, g.height, parameters);
#endif
                         });
}

namespace {

const SettingRow& kStrengthRow = EmbossFilter::kRows[EmbossFilter::kStrength];
const SettingRow& kBlendRow = EmbossFilter::kRows[EmbossFilter::kBlend];
const SettingRow& kGrayscaleRow = EmbossFilter::kRows[EmbossFilter::kGrayscale];

// The records hold the sliders' positions mapped: strength / 1000, blend * 65535 / 100.
class EmbossPage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kGrayscaleRow); }
  // A missing slider leaves its record unchanged, and the result is S_OK in either case.
  HRESULT StoreControls(SettingValue* values) override {
    if (SliderControl* strength = Slider(kStrengthRow.control.id)) {
      // The divisor is a double so that fractions survive: position 1500 is stored as 1.5.
      StoreRecord(kStrengthRow, values, strength->GetSliderValue() / 1000.0, strength->window());
    }
    if (SliderControl* blend = Slider(kBlendRow.control.id)) {
      // Integer arithmetic, so the multiplication must come first; dividing first would give 0 for
      // all positions below 100. Position 50 becomes 32767 and position 100 becomes 65535.
      StoreRecord(kBlendRow, values, blend->GetSliderValue() * 65535 / 100, blend->window());
    }
    StoreCheck(kGrayscaleRow, values);
    return S_OK;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    const SettingValue& strength = values[kStrengthRow.index];
    // The record's type is checked before its value is read, because only the member matching the
    // type is meaningful. On a mismatch the slider and its enabled state stay as they are.
    if (SliderControl* slider = Slider(kStrengthRow.control.id);
        slider && strength.type == kSettingReal) {
      slider->SetSliderValue(TruncToSlider(strength.real.value * 1000.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), strength);
    }
    const SettingValue& blend = values[kBlendRow.index];
    if (SliderControl* slider = Slider(kBlendRow.control.id);
        slider && blend.type == kSettingInteger) {
      // Widened to 64 bits because a large record value times 100 could overflow 32. A blend of
      // 65535 gives position 100, and 16384 gives 25.
      slider->SetSliderValue(static_cast<int32_t>(int64_t{blend.integer.value} * 100 / 65535), TRUE,
                             FALSE);
      EnableFromRecord(slider->window(), blend);
    }
    LoadCheck(kGrayscaleRow, values);
    return S_OK;
  }
};

}  // namespace

OptionPage* EmbossFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<EmbossPage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPEmbossCF, EmbossFilter, 0xB000, IDS_CF_EMBOSS, IDD_EMBOSS, IDB_CF_EMBOSS)

}  // namespace kelv
