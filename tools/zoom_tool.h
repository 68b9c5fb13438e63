// The zoom tool (BMPZoom: "Zoom"): shows the view's zoom factor while the button is down
// and asks the host to zoom at the clicked point.
#pragma once

#include "tools/tool.h"

namespace kelv {

class ZoomTool : public Tool {
 public:
  ZoomTool(IUnknown* outer, const ToolDescriptor& descriptor);

  HRESULT STDMETHODCALLTYPE UpdateStatus(ICanvasServices* services, IToolSite* site,
                                         const int32_t point[2], const int32_t point2[2],
                                         int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override;

 private:
  // The info text: the mapped point and the zoom in percent.
  void ShowZoom(IBitmapCanvas* canvas, IToolSite* site, const int32_t point[2]);
};

}  // namespace kelv
