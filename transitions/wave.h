// The wave transition (TRNWave): the end frame ripples in over the start frame, its rows
// (or columns) displaced by a decaying sine wave while it fades in.
#pragma once

#include "transitions/transition.h"

namespace kelv {

class WaveTransition : public Transition {
 public:
  enum Setting : uint32_t { kWaves = 0, kVertical = 1, kAmplitude = 2, kMovement = 3 };

  WaveTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
