// The slats transition (TRNSlats): the wipe repeated in parallel slats.
#pragma once

#include "transitions/transition.h"

namespace kelv {

// Mixes start into end (both width x height) for n slats at the given angle (degrees),
// fade (percent) and progress; the result is in end.
void SlatsPixels(const Pixel32* start, Pixel32* end, int32_t width, int32_t height, int32_t n,
                 double angle, int32_t fade, float progress);

class SlatsTransition : public Transition {
 public:
  enum Setting : uint32_t { kSlats = 0, kAngle = 1, kFade = 2 };

  SlatsTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
