// The colorize filter.
#include "colorfilters/colorize.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
namespace kelv {
namespace {

// One channel: l is twice the source's mean lightness, 0..131070.
inline uint16_t TintChannel(uint32_t s, uint32_t t, uint32_t l, uint32_t a) {
  uint32_t v;
  // Up to mid lightness the tint is scaled down toward black. The product is at most 65535 * 65535
  // = 4294836225, which still fits 32 unsigned bits.
  if (l <= 65535u) {
    v = t * l / 65535u;
  } else {
    // The distance to white shrinks as l grows. At l = 65536, w is 65535 and v equals t, just as
    // at l = 65535, so the two halves meet without a step. At l = 131070, w is 1 and v is 65535
    // for any t above 0.
    const uint32_t w = 131071u - l;
    v = 65535u - (65535u - t) * w / 65535u;
  }
  // The two weights add up to 65535, so the sum stays within 32 bits and the result within 16.
  // With v = 65535, s = 0 and a = 32768 it gives 32768.
  return static_cast<uint16_t>((v * a + s * (65535u - a)) / 65535u);
}

// The colour channels of p from the source pixel s; alpha is not written.
inline void TintPixel(const Pixel64& s, Pixel64& p, ColorizeTint tint) {
  // The sum is doubled before the division so that less is lost to rounding: pure red (65535, 0,
  // 0) gives 131070 / 3 = 43690. White gives the maximum, 131070.
  const uint32_t l = 2u * (uint32_t{s.blue} + s.green + s.red) / 3u;
  p.red = TintChannel(s.red, tint.red, l, tint.blend);
  p.green = TintChannel(s.green, tint.green, l, tint.blend);
  p.blue = TintChannel(s.blue, tint.blue, l, tint.blend);
}

}  // namespace

void ColorizePixels(const Pixel64* source, Pixel64* pixels, size_t count, ColorizeTint tint) {
  const uint32_t a = tint.blend;
  if (a == 0) {
    // This path copies alpha too, unlike the tinting loop below, which leaves the region's alpha
    // alone.
    for (size_t i = 0; i < count; ++i) pixels[i] = source[i];
    return;
  }
  for (size_t i = 0; i < count; ++i) TintPixel(source[i], pixels[i], tint);
}

void ColorizeCoveredPixels(Pixel64* pixels, size_t count, ColorizeTint tint) {
  if (tint.blend == 0) return;
  for (size_t i = 0; i < count; ++i) {
    const Pixel64 s = pixels[i];
    TintPixel(s, pixels[i], tint);
    // Reading the source into this buffer replaced the region's coverage, which was 65535
    // throughout, so it is put back.
    pixels[i].alpha = 65535;
  }
}

ColorizeFilter::ColorizeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE ColorizeFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                uint32_t) {
  // The setting number serves directly as the position in kRows, so the rows must stay in the
  // order of the enum.
  auto channel = [this](uint32_t index) { return static_cast<uint32_t>(Integer(kRows[index])); };
  const ColorizeTint tint{channel(kRed), channel(kGreen), channel(kBlue), channel(kBlend)};
  // The first kernel reads from a scratch buffer; the second runs when every region pixel is fully
  // covered and the source was read into the region itself. Default rules mean that the host's
  // read and hand-back statuses do not reach the caller.
  return ApplyWithSource(
      host, region, kResultFiltered, 0, SourceRules{},
      [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
        ColorizePixelsVector(source, pixels, g.pixelCount(), tint);
#else
        ColorizePixels(source, pixels, g.pixelCount(), tint);
#endif
      },
      [&](Pixel64* pixels, const RegionGeometry& g) {
#if KELV_VECTOR_KERNELS
        ColorizeCoveredPixelsVector(pixels, g.pixelCount(), tint);
#else
        ColorizeCoveredPixels(pixels, g.pixelCount(), tint);
#endif
      });
}

namespace {

// Starts at red; the colour helpers below rely on green, blue and blend following it.
const SettingRow* const kTintRows = &ColorizeFilter::kRows[ColorizeFilter::kRed];

class ColorizePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void AttachHostControls() override {
    // Only the red row carries a control id; the other three channels have none and share this one
    // control.
    const int id = kTintRows[0].control.id;
    // Without an attached control there is nothing to show the initial colour in.
    if (!AttachColorControl(id)) return;
    const Pixel64 tint = InitialColour(kTintRows);
    site()->SetControlColor(HostControl(id), &tint);
  }
  HRESULT StoreControls(SettingValue* values) override {
    // Hands over the address of the red record, the first of the four consecutive ones that make
    // up the colour.
    return StoreColorControl(kTintRows[0].control.id, values + kTintRows[0].index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    return LoadColorControl(kTintRows[0].control.id, values + kTintRows[0].index);
  }
};

}  // namespace

OptionPage* ColorizeFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<ColorizePage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPColorizeCF, ColorizeFilter, 0x23000, IDS_CF_COLORIZE, IDD_COLORIZE,
                  IDB_CF_COLORIZE)

}  // namespace kelv
