// The contract modifier (SELContract): grey-scale erosion of the selection by a disc of the
// amount's radius.
#pragma once

#include "selection/selection_modifier.h"

namespace kelv {

class ContractModifier : public SelectionModifier {
 public:
  ContractModifier(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ISelectionMask* selection) override;
};

}  // namespace kelv
