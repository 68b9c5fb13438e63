// The smudge filter (BMPSmudgeCF, shown as "Blur"): the separable blur without progress.
#pragma once

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"
#include "ui/number_format.h"

namespace kelv {

class SmudgeFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBlur = 0 };
  // Dialog 119: the blur slider 1..100, its label in percent. The blur takes the record
  // as it stands.
  static constexpr SettingRow kRows[] = {
      {.index = kBlur,
       .name = "blur",
       .meaning = "how far the colours are smeared",
       .type = kSettingInteger,
       .value = 50,
       .minimum = 1,
       .maximum = 100,
       .continuous = 1,
       .flags = kRowStoredByControl,
       .unit = "%",
       .control =
           WithLabel(Slider(IDC_SMUDGE_BLUR, 10), IDC_SMUDGE_BLUR_LABEL, 0, 0, kNumberPercent)},
  };
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  SmudgeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
