// The random noise filter.
#include "colorfilters/random_noise.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "win32/crt.h"

namespace kelv {
namespace {

// Overwrites the colours of covered pixels with random values and scales down their coverage.
// Apply checks its arguments, measures the region, lets NoisePixels work in place on the region's
// pixels and then hands the region back to the host. Draw stretches one generator value to 16
// bits, 32767 becoming 65535, with a product that stays below 2^31. The generator is shared state,
// so the noise depends on how many draws came before. The page adds the checkbox to the controls
// its base class handles.
inline uint16_t Draw() {
  return static_cast<uint16_t>(static_cast<uint32_t>(crt::rand()) * 65535u /
                               static_cast<uint32_t>(crt::kRandMax));
}

}  // namespace

void NoisePixels(Pixel64* pixels, size_t count, int32_t strength, bool monochromatic) {
  // Strength 50 becomes 32767 and 100 becomes 65535. A negative strength would wrap to a huge
  // factor, so callers must keep to 0..100.
  const uint32_t a = static_cast<uint32_t>(strength) * 65535u / 100u;
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    // Uncovered pixels consume no draw, so the shape of the selection also decides which random
    // values later pixels receive.
    if (p.alpha == 0) continue;
    if (monochromatic) {
      p.red = p.green = p.blue = Draw();
    } else {
      // Separate statements fix the order in which the channels take their draws.
      p.red = Draw();
      p.green = Draw();
      p.blue = Draw();
    }
    p.alpha = static_cast<uint16_t>(MulDiv65535(p.alpha, a));
  }
}

RandomNoiseFilter::RandomNoiseFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE RandomNoiseFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                   uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, 0, &geometry)) return E_OUTOFMEMORY;
  // Beyond 100 the scaled coverage would leave 16 bits.
  const int32_t strength = Integer(kRows[kStrength]);
  // A stored value other than 1 selects three independent draws.
  NoisePixels(region->pixels, geometry.pixelCount(), strength,
              IntegerUnclamped(kRows[kMonochromatic]) == 1);
  // No source is read, and the region keeps the result code the host gave it.
  host->PutPixels(region, region->resultCode);
  return S_OK;
}

namespace {

const SettingRow& kMonochromaticRow = RandomNoiseFilter::kRows[RandomNoiseFilter::kMonochromatic];

class RandomNoisePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  void InitControls() override { InitCheck(kMonochromaticRow); }
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = FilterPage::StoreControls(values);
    // The checkbox is stored even when the base class reports a failure, and that result is still
    // what the caller gets.
    StoreCheck(kMonochromaticRow, values);
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = FilterPage::LoadControls(values);
    LoadCheck(kMonochromaticRow, values);
    return result;
  }
};

}  // namespace

OptionPage* RandomNoiseFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<RandomNoisePage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPNoiseCF, RandomNoiseFilter, 0x7000, IDS_CF_NOISE, IDD_NOISE, IDB_CF_NOISE)

}  // namespace kelv
