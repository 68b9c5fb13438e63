// The grayscale filter.
#include "colorfilters/grayscale.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
namespace kelv {

void GrayscalePixels(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t blend) {
  for (size_t i = 0; i < count; ++i) {
    Pixel64& p = pixels[i];
    const uint32_t m = p.alpha;
    if (m == 0) continue;
    const Pixel64& s = source[i];
    const auto g = static_cast<uint16_t>((uint32_t{s.blue} + s.green + s.red) / 3u);
    p.blue = p.green = p.red = g;
    // (m * blend) >> 16 loses up to one step against / 65535; the m >> 15 term gives
    // it back at full coverage, so blend 65535 keeps coverage 65535.
    p.alpha = static_cast<uint16_t>(((m * blend) >> 16) + (m >> 15));
  }
}

GrayscaleFilter::GrayscaleFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kBlend, 65535, 0, 65535, true);
}

HRESULT STDMETHODCALLTYPE GrayscaleFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                 uint32_t) {
  const auto blend = static_cast<uint32_t>(ClampSetting(IntegerSetting(kBlend, 65535), 0, 65535));
  return ApplyWithSource(host, region, kResultFiltered, 0, SourceRules{},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
                           GrayscalePixels(source, pixels, g.pixelCount(), blend);
                         });
}

namespace {

// Dialog 125: the blend slider in the coverage's own units, its label in percent.
const SliderSpec kGraySliders[] = {
    {IDC_GRAYSCALE_BLEND, GrayscaleFilter::kBlend, 65535, 0, 65535, 1000}};
const LabelSpec kGrayLabels[] = {
    {IDC_GRAYSCALE_BLEND_LABEL, IDC_GRAYSCALE_BLEND, {0, 0, kNumberPercent}, 100.0 / 65535.0}};

class GrayscalePage : public FilterPage {
 public:
  explicit GrayscalePage(const PageRequest& request)
      : FilterPage(request, PageControls{kGraySliders, {}, kGrayLabels, {}}) {}
};

}  // namespace

OptionPage* GrayscaleFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<GrayscalePage>(PageRequestFor(site));
}

}  // namespace kelv
