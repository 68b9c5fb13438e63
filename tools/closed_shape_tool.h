// The closed-shape tool (BMPClosedShapeTool: "Closed Shape", "Lasso Selection", "Closed
// Path"): records the pointer's track while the button is down and closes it back to its
// start; holding the "ClosedShape" NoDraw keys lifts the pen, so one gesture can leave
// several closed pieces. Its one setting is the point list.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/tool.h"

namespace kelv {

// Bit 0 of a point's x marks the start of a new sub-path (pixel centres are even).
constexpr int32_t kSubPathMarker = 1;

// Appends the closed sub-paths of a point list (x, y pairs; a marked x starts a new
// sub-path) to path; one point or none adds nothing.
void AddClosedShape(ICanvasServices* services, int32_t& path, const int32_t* points, size_t count);

class ClosedShapeTool : public Tool {
 public:
  enum Setting : uint32_t { kPoints = 0 };

  ClosedShapeTool(IUnknown* outer, const ToolDescriptor& descriptor);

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
  HRESULT STDMETHODCALLTYPE SetSettings(const SettingValue* values, uint32_t count,
                                        BOOL updatePage) override;

  // The points of the list (floor(bytes / 8)).
  size_t PointCount() const;
  bool penDown() const { return pen_; }

 private:
  // Builds the path of the whole list and shows it as the rubber band.
  void ShowTrack(IBitmapCanvas* canvas, IToolSite* site);
  // Appends (x, y); the buffer grows geometrically. False when out of memory.
  bool AppendPoint(int32_t x, int32_t y);

  int32_t lastX_ = 0;
  int32_t lastY_ = 0;
  bool pen_ = false;
  int32_t lastFlags_ = 0;
  // The list's buffer as this object allocated it, and its size in bytes.
  const uint8_t* listBuffer_ = nullptr;
  size_t listCapacity_ = 0;
};

}  // namespace kelv
