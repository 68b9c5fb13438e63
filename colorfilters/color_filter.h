// The color filter base: the common plug-in object with slot 15, Apply.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class ColorFilter
    : public PluginObject<IBitmapColorFilter, ColorFilterDescriptor, PluginKind::kColorFilter> {
 public:
  using PluginObject::PluginObject;

  HRESULT Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t flags) override {
    return E_NOTIMPL;
  }
};

}  // namespace kelv
