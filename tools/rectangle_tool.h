// The rectangle tool (BMPDrawRectangle: "Rectangle", "Rectangular Selection"): a rotated
// rectangle with optionally rounded corners, dragged out with the shape controller.
#pragma once

#include "tools/shape_tool.h"

namespace kelv {

// Appends the rounded rectangle of the box (left, top)-(right, bottom) turned by
// -angle degrees about the box's centre, with corners of radius `roundness` pixels:
// four lines, and four corner curves when the roundness is 1 or more.
void AddRoundedRectangle(ICanvasServices* services, int32_t& path, int32_t left, int32_t top,
                         int32_t right, int32_t bottom, double angle, int32_t roundness);

class RectangleTool : public ShapeTool {
 public:
  enum Setting : uint32_t { kRoundness = 5 };

  RectangleTool(IUnknown* outer, const ToolDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;

 protected:
  void BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) override;
};

}  // namespace kelv
