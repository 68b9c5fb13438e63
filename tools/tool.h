// The tool base: slots 15 to 21 of the tool interface.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class Tool : public PluginObject<IBitmapTool, ToolDescriptor, PluginKind::kTool> {
 public:
  using PluginObject::PluginObject;

  HRESULT ButtonDown(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT ButtonUp(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT MouseMove(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT QueryCursor(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t, int32_t,
                      HCURSOR*) override {
    return E_NOTIMPL;
  }
  HRESULT Draw(IBitmapCanvas*, int32_t) override { return E_NOTIMPL; }
  HRESULT DrawPreview(ICanvasServices*, int32_t, int32_t[2]) override { return E_NOTIMPL; }
  HRESULT GetToolFlags(int32_t out[2]) override {
    if (!out) return E_POINTER;
    out[0] = descriptor_.toolFlags[0];
    out[1] = descriptor_.toolFlags[1];
    return S_OK;
  }
};

}  // namespace kelv
