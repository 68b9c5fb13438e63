// The feather modifier (SELFeather): softens the selection's edge with a separable
// Gaussian-like blur of integer weights on the 8-bit coverage.
#pragma once

#include <vector>

#include "selection/selection_modifier.h"

namespace kelv {

// The blur weights for amount r: 2r + 1 entries, K[i] = trunc(255 exp(-((i - G) 1.3 / G)^2))
// with G = (2r + 1) / 2.
std::vector<int32_t> FeatherKernel(int32_t r);

class FeatherModifier : public SelectionModifier {
 public:
  FeatherModifier(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ISelectionMask* selection) override;
};

}  // namespace kelv
