// The random noise filter.
#include "colorfilters/random_noise.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "win32/crt.h"

namespace kelv {
namespace {

inline uint16_t Draw() {
  return static_cast<uint16_t>(static_cast<uint32_t>(crt::rand()) * 65535u /
                               static_cast<uint32_t>(crt::kRandMax));
}

}  // namespace

void NoisePixels(Pixel64* pixels, size_t count, int32_t strength, bool monochromatic) {
  const uint32_t a = static_cast<uint32_t>(strength) * 65535u / 100u;
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    if (p.alpha == 0) continue;
    if (monochromatic) {
      p.red = p.green = p.blue = Draw();
    } else {
      p.red = Draw();
      p.green = Draw();
      p.blue = Draw();
    }
    p.alpha = static_cast<uint16_t>(MulDiv65535(p.alpha, a));
  }
}

RandomNoiseFilter::RandomNoiseFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kStrength, 50, 1, 100, true);
  InitIntegerSetting(kMonochromatic, 0, 0, 1, false);
}

HRESULT STDMETHODCALLTYPE RandomNoiseFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                   uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  RegionGeometry geometry;
  if (!MeasureRegion(*region, 0, &geometry)) return E_OUTOFMEMORY;
  // Beyond 100 the scaled coverage would leave 16 bits.
  const int32_t strength = ClampSetting(IntegerSetting(kStrength, 50), 0, 100);
  NoisePixels(region->pixels, geometry.pixelCount(), strength,
              IntegerSetting(kMonochromatic, 0) == 1);
  // No source is read, and the region keeps the result code the host gave it.
  host->PutPixels(region, region->resultCode);
  return S_OK;
}

namespace {

// Dialog 135: the strength slider in percent and "Monochromatic", initially clear.
const SliderSpec kNoiseSliders[] = {
    {IDC_NOISE_STRENGTH, RandomNoiseFilter::kStrength, 50, 1, 100, 10}};
const LabelSpec kNoiseLabels[] = {
    {IDC_NOISE_STRENGTH_LABEL, IDC_NOISE_STRENGTH, {0, 0, kNumberPercent}}};

class RandomNoisePage : public FilterPage {
 public:
  explicit RandomNoisePage(const PageRequest& request)
      : FilterPage(request, PageControls{kNoiseSliders, {}, kNoiseLabels, {}}) {}

 protected:
  void InitControls() override { SetCheck(IDC_NOISE_MONOCHROMATIC, false); }
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = FilterPage::StoreControls(values);
    StoreCheck(IDC_NOISE_MONOCHROMATIC, values[RandomNoiseFilter::kMonochromatic]);
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = FilterPage::LoadControls(values);
    LoadCheck(IDC_NOISE_MONOCHROMATIC, values[RandomNoiseFilter::kMonochromatic]);
    return result;
  }
};

}  // namespace

OptionPage* RandomNoiseFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<RandomNoisePage>(PageRequestFor(site));
}

}  // namespace kelv
