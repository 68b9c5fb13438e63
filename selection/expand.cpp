// The expand modifier.
#include "selection/expand.h"

#include "resources/resource_ids.h"

namespace kelv {

// Binds the shared modifier base to the expand control and maximum; Apply passes the current
// amount to MorphSelection, with true selecting dilation.
ExpandModifier::ExpandModifier(IUnknown* outer, const EffectDescriptor& descriptor)
    : SelectionModifier(outer, descriptor, IDC_EXPAND_AMOUNT, &SettingsBlock::expandMaximum) {}

HRESULT STDMETHODCALLTYPE ExpandModifier::Apply(ISelectionMask* selection) {
  return MorphSelection(selection, Amount(), true);
}

}  // namespace kelv
