// The ellipse tool (BMPDrawEllipse: "Ellipse", "Elliptical Selection"): a rotated
// ellipse of four cubic curves, dragged out with the shape controller.
#pragma once

#include "tools/shape_tool.h"

namespace kelv {

// Appends the ellipse inscribed in the box (left, top)-(right, bottom), turned by -angle
// degrees about the box's centre.
void AddEllipse(ICanvasServices* services, int32_t& path, int32_t left, int32_t top, int32_t right,
                int32_t bottom, double angle);

class EllipseTool : public ShapeTool {
 public:
  EllipseTool(IUnknown* outer, const ToolDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;

 protected:
  void BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) override;
};

}  // namespace kelv
