// The smudge filter (BMPSmudgeCF, shown as "Blur"): the separable blur without progress.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

class SmudgeFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kBlur = 0 };

  SmudgeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
