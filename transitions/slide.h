// The slide transition (TRNSlide): the end frame slides in over the start frame, or the
// start frame slides out uncovering the end frame, in the direction of the angle.
#pragma once

#include "transitions/transition.h"

namespace kelv {

struct ExitVector {
  int32_t h;
  int32_t l;
};

// The displacement that moves a W x H frame just off the visible area in the direction
// of angle degrees (0 along +y, 90 along +x). 360 and beyond count as 0.
ExitVector SlideExitVector(double angle, int32_t width, int32_t height);

class SlideTransition : public Transition {
 public:
  enum Setting : uint32_t { kAngle = 0, kSlideIn = 1 };

  SlideTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
