// The polygon tool (BMPPolygonTool: "Polygon", "Polygon Selection"): a regular polygon,
// or a star when its deviation is below 0, inscribed in the rotated box the shape
// controller drags out. Its page (dialog 126) lays its rows out again when resized.
#pragma once

#include "tools/shape_tool.h"

namespace kelv {

// Appends the polygon of `sides` vertices inscribed in the box (left, top)-(right,
// bottom), turned by -angle degrees about the exact centre; vertex 0 is (0, -hy). A
// deviation d != 0 bends every edge at its midpoint, moved to (1 + d) times its distance
// from the centre. Fewer than one side adds nothing.
void AddPolygon(ICanvasServices* services, int32_t& path, int32_t left, int32_t top, int32_t right,
                int32_t bottom, int32_t sides, double deviation, double angle);

class PolygonTool : public ShapeTool {
 public:
  enum Setting : uint32_t { kSides = 5, kDeviation = 6 };

  PolygonTool(IUnknown* outer, const ToolDescriptor& descriptor);
  HRESULT STDMETHODCALLTYPE DrawPreview(ICanvasServices* services, int32_t path,
                                        int32_t size[2]) override;

 protected:
  void BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) override;
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

// Dialog 126: rotation and sides fields, the deviation slider (position / 100 below 0).
class PolygonPage final : public ShapePage {
 public:
  explicit PolygonPage(const PageRequest& request);

 protected:
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;
};

}  // namespace kelv
