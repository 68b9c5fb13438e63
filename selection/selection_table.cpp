// The selection modifiers: descriptors and create functions, one row each.
#include "selection/contract.h"
#include "selection/expand.h"
#include "selection/feather.h"
#include "server/class_list.h"

namespace kelv {

// word, class, name string, dialog
#define KELV_SELECTION_MODIFIERS(X)        \
  X(SELFeather, FeatherModifier, 132, 137) \
  X(SELExpand, ExpandModifier, 133, 138)   \
  X(SELContract, ContractModifier, 134, 139)

#define KELV_DEFINE(word, cls, nameId, dialogId)                              \
  HRESULT Create##word(IUnknown* outer, void** out) {                         \
    static constexpr EffectDescriptor kDescriptor = {                         \
        kCategorySelectionModifier, 3, nameId, dialogId, {0, 0}, 1, nullptr}; \
    return CreatePluginObject<cls>(outer, out, kDescriptor);                  \
  }
KELV_SELECTION_MODIFIERS(KELV_DEFINE)
#undef KELV_DEFINE

}  // namespace kelv
