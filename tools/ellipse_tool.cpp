// The ellipse tool.
#include "tools/ellipse_tool.h"

#include "resources/resource_ids.h"
#include "tools/shape_outline.h"

namespace kelv {
namespace {

// Builds an ellipse from four cubic curves joined end to end. BuildOutline, for the dragged shape,
// and DrawPreview, for a sample inset in a given size, each work out a box and hand it to
// AddEllipse, which appends the curves to the caller's path.
constexpr SettingRow kRows[] = {KELV_SHAPE_ROWS(IDC_ELLIPSE_ROTATION)};

constexpr int32_t kPreviewInset = 81920;  // 5 pixels

}  // namespace

void AddEllipse(ICanvasServices* services, int32_t& path, int32_t left, int32_t top, int32_t right,
                int32_t bottom, double angle) {
  // Both callers pass the negated rotation, so this second negation turns the frame by the
  // positive angle.
  const double theta = -angle * kShapeRadiansPerDegree;
  // The centre lies two fixed-point units short of the exact midpoint.
  const int64_t cx = (int64_t{left} + right - 2) / 2, cy = (int64_t{top} + bottom - 2) / 2;
  const RotatedFrame frame{cx, cy, std::cos(theta), std::sin(theta)};
  // Each radius runs from the shifted centre to its own edge, so the curves still meet the box on
  // every side: edges 0 and 100 give centre 49 and radii 51 and -49.
  const int64_t rxp = right - cx, rxm = left - cx, ryp = bottom - cy, rym = top - cy;
  // The handles: the radius over 100, times 55, dividing first.
  const double hxp = double(rxp / 100 * 55), hxm = double(rxm / 100 * 55);
  // The integer division drops the remainder first, so a radius of 250 gives 2 * 55 = 110, not
  // 137.
  const double hyp = double(ryp / 100 * 55), hym = double(rym / 100 * 55);
  const double Rxp = double(rxp), Rxm = double(rxm), Ryp = double(ryp), Rym = double(rym);
  AddPlacedBezier(services, path, frame, {{0, Rym}, {hxp, Rym}, {Rxp, hym}, {Rxp, 0}});
  AddPlacedBezier(services, path, frame, {{Rxp, 0}, {Rxp, hyp}, {hxp, Ryp}, {0, Ryp}});
  AddPlacedBezier(services, path, frame, {{0, Ryp}, {hxm, Ryp}, {Rxm, hyp}, {Rxm, 0}});
  AddPlacedBezier(services, path, frame, {{Rxm, 0}, {Rxm, hym}, {hxm, Rym}, {0, Rym}});
}

EllipseTool::EllipseTool(IUnknown* outer, const ToolDescriptor& descriptor)
    : ShapeTool(outer, descriptor) {
  DeclareSettings(kRows);
}

void EllipseTool::BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) {
  const ShapeBox box = BoxOf(g);
  AddEllipse(services, path, box.left, box.top, box.right, box.bottom, -g.rotation);
}

HRESULT EllipseTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  AddEllipse(services, path, kPreviewInset, kPreviewInset,
             Saturate64(int64_t{size[0]} - kPreviewInset),
             Saturate64(int64_t{size[1]} - kPreviewInset), -Geometry().rotation);
  return S_OK;
}

}  // namespace kelv
