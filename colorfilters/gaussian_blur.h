// The gaussian blur filter (BMPGaussianBlurCF): the separable blur with progress.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

class GaussianBlurFilter : public ColorFilter {
 public:
  enum Setting : uint32_t { kRadius = 0 };

  GaussianBlurFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
