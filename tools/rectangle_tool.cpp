// The rectangle tool.
#include "tools/rectangle_tool.h"

#include <algorithm>
#include <cstdlib>

#include "resources/resource_ids.h"
#include "tools/shape_outline.h"

namespace kelv {
namespace {

// Builds the outline of a rotated rectangle, with rounded corners on request, from the dragged box
// and one radius setting. BuildOutline and DrawPreview share AddRoundedRectangle, which works in
// coordinates around the box's centre and lets the frame place and turn each piece.
constexpr SettingRow kRows[] = {
    KELV_SHAPE_ROWS(IDC_RECTANGLE_ROTATION),
    {.index = RectangleTool::kRoundness,
     .name = "corner-radius",
     .meaning = "radius of the rounded corners",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl,
     .unit = "px",
     .control =
         WithLabel(Slider(IDC_RECTANGLE_ROUNDNESS, 10), IDC_RECTANGLE_ROUNDNESS_LABEL, 0, 0, 0)},
};

constexpr int32_t kPreviewInset = 81920;  // 5 pixels

}  // namespace

void AddRoundedRectangle(ICanvasServices* services, int32_t& path, int32_t left, int32_t top,
                         int32_t right, int32_t bottom, double angle, int32_t roundness) {
  // BuildOutline passes the negated rotation, so this second negation restores its sign.
  const double theta = -angle * kShapeRadiansPerDegree;
  const RotatedFrame frame{(int64_t{left} + right - 2) / 2, (int64_t{top} + bottom - 2) / 2,
                           std::cos(theta), std::sin(theta)};
  // Absolute values, so the corners of the box may come in either order.
  const int64_t hx = std::llabs(int64_t{right} - left) / 2;
  const int64_t hy = std::llabs(int64_t{bottom} - top) / 2;
  const int64_t r = int64_t{roundness} * 16384;
  // Half lengths of the straight parts, held at 0 when the radius exceeds half a side. A 100 x 40
  // pixel box with radius 30 keeps 20 across and 0 down, so its corners become 30 wide and 20
  // high.
  const int64_t lx = std::max<int64_t>(hx - r, 0), ly = std::max<int64_t>(hy - r, 0);
  // Control points lie 55 percent of the way along the corner, close to a circular arc. The
  // division comes first and drops its remainder: 16384 gives 163 * 55 = 8965.
  const int64_t kx = (hx - lx) / 100 * 55, ky = (hy - ly) / 100 * 55;
  const double X = double(hx), Y = double(hy), Lx = double(lx), Ly = double(ly);
  const double Kx = double(kx), Ky = double(ky);
  const bool round = roundness >= 1;
  // Each piece starts where the previous one ended, and the last ends at this line's start, so the
  // order matters. With roundness 0 the straight lines meet at the corners and close the outline
  // alone.
  AddPlacedLine(services, path, frame, -Lx, Y, Lx, Y);
  if (round) AddPlacedBezier(services, path, frame, {{Lx, Y}, {Lx + Kx, Y}, {X, Ly + Ky}, {X, Ly}});
  AddPlacedLine(services, path, frame, X, Ly, X, -Ly);
  if (round) {
    AddPlacedBezier(services, path, frame, {{X, -Ly}, {X, -Ly - Ky}, {Lx + Kx, -Y}, {Lx, -Y}});
  }
  AddPlacedLine(services, path, frame, Lx, -Y, -Lx, -Y);
  if (round) {
    AddPlacedBezier(services, path, frame, {{-Lx, -Y}, {-Lx - Kx, -Y}, {-X, -Ly - Ky}, {-X, -Ly}});
  }
  AddPlacedLine(services, path, frame, -X, -Ly, -X, Ly);
  if (round) {
    AddPlacedBezier(services, path, frame, {{-X, Ly}, {-X, Ly + Ky}, {-Lx - Kx, Y}, {-Lx, Y}});
  }
}

RectangleTool::RectangleTool(IUnknown* outer, const ToolDescriptor& descriptor)
    : ShapeTool(outer, descriptor) {
  DeclareSettings(kRows);
}

void RectangleTool::BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) {
  const ShapeBox box = BoxOf(g);
  AddRoundedRectangle(services, path, box.left, box.top, box.right, box.bottom, -g.rotation,
                      Integer(kRows[kRoundness]));
}

HRESULT RectangleTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  // Four times the preview's size: only the upper left corner shows.
  AddRoundedRectangle(services, path, kPreviewInset, kPreviewInset,
                      Saturate64(4 * int64_t{size[0]} - kPreviewInset),
                      Saturate64(4 * int64_t{size[1]} - kPreviewInset), 0.0,
                      Integer(kRows[kRoundness]));
  return S_OK;
}

}  // namespace kelv
