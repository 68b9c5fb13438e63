// The clock transition (TRNClock): the end frame appears in a sector that sweeps around
// the frame's centre.
#pragma once

#include "transitions/transition.h"

namespace kelv {

// Builds the clock's picture in start (both width x height) from the angle (degrees), the
// fade (percent of a full turn), the direction and the progress.
void ClockPixels(Pixel32* start, const Pixel32* end, int32_t width, int32_t height, double angle,
                 int32_t fade, bool counterClockwise, float progress);

class ClockTransition : public Transition {
 public:
  enum Setting : uint32_t { kAngle = 0, kFade = 1, kCounterClockwise = 2 };

  ClockTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
