// The brush (pixel filter) base: slots 15 to 19.
#pragma once

#include "server/host_interfaces.h"
#include "server/plugin_object.h"

namespace kelv {

class Brush : public PluginObject<IBitmapPixelFilter, BrushDescriptor, PluginKind::kBrush> {
 public:
  using PluginObject::PluginObject;

  HRESULT STDMETHODCALLTYPE GetBrushSize(int32_t size[2]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenderBrush(int32_t width, int32_t height, Pixel64* out) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE BeginStroke(int32_t) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrawStroke(IBitmapCanvas* canvas, int32_t path, RECT* out) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EndStroke(int32_t) override { return E_NOTIMPL; }
};

}  // namespace kelv
