// The selection modifier base: slot 15, Apply on the host's selection mask.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class SelectionModifier
    : public PluginObject<ISelectionModifier, EffectDescriptor, PluginKind::kSelection> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE Apply(ISelectionMask* selection) override { return E_NOTIMPL; }
};

}  // namespace kelv
