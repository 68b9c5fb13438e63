// The eye dropper (BMPEyeDropper: "Eye Dropper"): shows the colour under the cursor while
// the button is down and hands the clicked pixel's colour to the host.
#pragma once

#include "tools/tool.h"

namespace kelv {

class EyeDropperTool : public Tool {
 public:
  enum Setting : uint32_t { kX = 0, kY = 1 };

  EyeDropperTool(IUnknown* outer, const ToolDescriptor& descriptor);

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
  // The info text: the mapped point and the colour under it, as the host writes colours.
  void ShowSample(IBitmapCanvas* canvas, IToolSite* site, const int32_t point[2]);
};

}  // namespace kelv
