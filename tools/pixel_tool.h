// The pixel tool (BMPDrawPixel: "Paintbrush", "Freehand Line Selection", "Pen Path"):
// records a freehand polyline while the button is down and has the canvas render each
// new segment at once. Its one setting is the point list of the last gesture.
#pragma once

#include <cstddef>

#include "tools/tool.h"

namespace kelv {

class PixelTool : public Tool {
 public:
  enum Setting : uint32_t { kPoints = 0 };

  PixelTool(IUnknown* outer, const ToolDescriptor& descriptor);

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
  // A list the host gives holds just its points: the next append grows a copy of it.
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count,
                                        BOOL updatePage) override;

  // The points of the list (the record holds floor(bytes / 8) of them).
  size_t PointCount() const;

 private:
  // Replaces the list by the two points a and b.
  void SetPoints(const int32_t a[2], const int32_t b[2]);
  // Appends p; the list's buffer grows geometrically. False when out of memory.
  bool AppendPoint(const int32_t p[2]);
  // (x, y) of point i.
  void PointAt(size_t i, int32_t out[2]) const;

  int32_t last_[2] = {0, 0};
  int32_t savedSiteState_ = 1;
  // The one segment Draw renders while a move is drawn at once, instead of the list.
  bool drawingSegment_ = false;
  int32_t segment_[4] = {0, 0, 0, 0};
  // The list's buffer as this object allocated it, and its size in bytes.
  const uint8_t* listBuffer_ = nullptr;
  size_t listCapacity_ = 0;
};

}  // namespace kelv
