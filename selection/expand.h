// The expand modifier (SELExpand): grey-scale dilation of the selection by a disc of the amount's
// radius.
#pragma once

#include "selection/selection_modifier.h"

namespace kelv {

class ExpandModifier : public SelectionModifier {
 public:
  ExpandModifier(IUnknown* outer, const EffectDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE Apply(ISelectionMask* selection) override;
};

}  // namespace kelv
