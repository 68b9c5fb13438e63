// The mosaic transition (TRNMosaic): the end frame appears tile by tile, in the fixed
// order the C runtime's generator gives after srand(1).
#pragma once

#include "transitions/transition.h"

namespace kelv {

class MosaicTransition : public Transition {
 public:
  enum Setting : uint32_t { kColumns = 0, kRows = 1 };

  MosaicTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
