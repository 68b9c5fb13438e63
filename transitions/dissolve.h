// The dissolve transition (TRNDissolve): the end frame appears block by block in the
// fixed order the C runtime's generator gives after srand(1).
#pragma once

#include "transitions/transition.h"

namespace kelv {

// The block size after scaling: trunc(size * scale), at least 1 and at most limit (the
// frame's extent, when positive), so the column and row counts stay those of the
// unclamped size.
int32_t DissolveBlockSize(int32_t size, float scale, int32_t limit);

class DissolveTransition : public Transition {
 public:
  enum Setting : uint32_t { kBlockWidth = 0, kBlockHeight = 1 };

  DissolveTransition(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
