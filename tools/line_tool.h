// The line tool (BMPDrawLine: "Line", "Line Selection", "Line Path"): one straight line
// with a rubber-band preview; the modifier keys of the group "Line" move the last line,
// draw from the centre and snap the angle. Its settings are the last committed line.
#pragma once

#include "tools/tool.h"

namespace kelv {

// The end snapped to the nearest whole multiple of amount degrees toward the horizontal
// (the angle is truncated), keeping the length; an amount of 0 leaves it.
void SnapLineEnd(const int32_t start[2], int32_t end[2], uint32_t amountDegrees);

class LineTool : public Tool {
 public:
  enum Setting : uint32_t { kX0 = 0, kY0 = 1, kX1 = 2, kY1 = 3 };

  LineTool(IUnknown* outer, const ToolDescriptor& descriptor);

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
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;

  // The line being dragged (x0, y0, x1, y1), fixed point; it stays between gestures.
  const int32_t* workingLine() const { return working_; }

 private:
  // The committed line from the settings.
  void CommittedLine(int32_t out[4]) const;
  // The start the working line's midpoint reflects p to.
  void Reflect(const int32_t p[2], int32_t out[2]) const;
  // Shows the working line as the rubber band.
  void ShowWorkingLine(IBitmapCanvas* canvas, IToolSite* site);

  int32_t working_[4] = {0, 0, 0, 0};
};

}  // namespace kelv
