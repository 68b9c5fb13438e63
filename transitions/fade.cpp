// The fade transition.
#include "transitions/fade.h"

namespace kelv {

// Copies the start frame to the destination, then blends the end frame into it by the progress;
// the copy comes first because the blend works on what the destination holds.
HRESULT STDMETHODCALLTYPE FadeTransition::Apply(ITransitionHost* host, float progress, float,
                                                int32_t, int32_t, int32_t, int32_t,
                                                uint32_t startFrame, uint32_t endFrame,
                                                uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  if (HRESULT hr = host->CopyFrame(startFrame, destinationFrame); hr < 0) return hr;
  return host->BlendFrame(endFrame, destinationFrame, progress);
}

}  // namespace kelv
