// The fade transition (TRNFade): the start frame blended toward the end frame by the
// progress, through the host's BlendFrame. No settings; the no-settings page.
#pragma once

#include "transitions/transition.h"

namespace kelv {

class FadeTransition : public Transition {
 public:
  using Transition::Transition;
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;
};

}  // namespace kelv
