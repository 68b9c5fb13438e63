// The smudge filter.
#include "colorfilters/smudge.h"

#include "colorfilters/blur.h"
#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"

namespace kelv {

SmudgeFilter::SmudgeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kBlur, 50, 1, 100, true);
}

HRESULT STDMETHODCALLTYPE SmudgeFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  return ApplySeparableBlur(host, region, IntegerSetting(kBlur, 50), false);
}

namespace {

// Dialog 119: the blur slider 1..100, its label in percent.
const SliderSpec kSmudgeSliders[] = {{IDC_SMUDGE_BLUR, SmudgeFilter::kBlur, 50, 1, 100, 10}};
const LabelSpec kSmudgeLabels[] = {
    {IDC_SMUDGE_BLUR_LABEL, IDC_SMUDGE_BLUR, {0, 0, kNumberPercent}}};

class SmudgePage : public FilterPage {
 public:
  explicit SmudgePage(const PageRequest& request)
      : FilterPage(request, PageControls{kSmudgeSliders, {}, kSmudgeLabels, {}}) {}
};

}  // namespace

OptionPage* SmudgeFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<SmudgePage>(PageRequestFor(site));
}

}  // namespace kelv
