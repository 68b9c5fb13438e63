// The transition base: operations 15 and 17 do nothing; 16 is the transition's Apply.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class Transition : public PluginObject<ITransition, EffectDescriptor, PluginKind::kTransition> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE Prepare() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Apply(ITransitionHost* host, float progress, float scale, int32_t,
                                  int32_t, int32_t width, int32_t height, uint32_t startFrame,
                                  uint32_t endFrame, uint32_t destinationFrame) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Finish() override { return S_OK; }
};

}  // namespace kelv
