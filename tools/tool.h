// The tool base: slots 15 to 21 of the tool interface.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class Tool : public PluginObject<IBitmapTool, ToolDescriptor, PluginKind::kTool> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2],
                                       int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2],
                                     int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2],
                                      int32_t) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryCursor(IBitmapCanvas*, IToolSite*, int32_t[2], int32_t[2], int32_t,
                                        int32_t, HCURSOR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas*, int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices*, int32_t, int32_t[2]) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetToolFlags(int32_t out[2]) override {
    if (!out) return E_POINTER;
    out[0] = descriptor_.toolFlags[0];
    out[1] = descriptor_.toolFlags[1];
    return S_OK;
  }
};

}  // namespace kelv
