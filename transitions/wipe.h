// The wipe transition (TRNWipe): a straight edge with an optional soft band sweeps across
// the frame at any angle, uncovering the end frame.
#pragma once

#include "transitions/transition.h"

namespace kelv {

// Mixes start into end (both width x height) for the wipe at the given angle (degrees),
// fade (percent) and progress; the result is in end.
void WipePixels(const Pixel32* start, Pixel32* end, int32_t width, int32_t height, double angle,
                int32_t fade, float progress);

class WipeTransition : public Transition {
 public:
  enum Setting : uint32_t { kAngle = 0, kFade = 1 };

  WipeTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
