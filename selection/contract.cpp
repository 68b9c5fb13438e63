// The contract modifier.
#include "selection/contract.h"

#include "resources/resource_ids.h"

namespace kelv {

// Binds the shared modifier base to the contract control and maximum; Apply passes the current
// amount to MorphSelection, with false selecting erosion.
ContractModifier::ContractModifier(IUnknown* outer, const EffectDescriptor& descriptor)
    : SelectionModifier(outer, descriptor, IDC_CONTRACT_AMOUNT, &SettingsBlock::contractMaximum) {}

HRESULT STDMETHODCALLTYPE ContractModifier::Apply(ISelectionMask* selection) {
  return MorphSelection(selection, Amount(), false);
}

}  // namespace kelv
