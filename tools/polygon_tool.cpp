// The polygon tool and its page.
#include "tools/polygon_tool.h"

#include <new>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "tools/shape_outline.h"

namespace kelv {
namespace {

// Turns the dragged box, the number of sides and the deviation into a closed outline, and moves
// the deviation between its setting and the page's slider. BuildOutline and DrawPreview both go
// through AddPolygon, so the canvas and the preview get the same shape. The setting holds the
// deviation as a fraction of 0 or less, the slider as a positive position a hundred times as
// large. The tool looks its rows up by setting number, so their order here must match their
// indices.
constexpr SettingRow kRows[] = {
    KELV_SHAPE_ROWS(IDC_POLYGON_ROTATION),
    {.index = PolygonTool::kSides,
     .name = "sides",
     .meaning = "number of vertices",
     .type = kSettingInteger,
     .value = 5,
     .minimum = 3,
     .maximum = 20,
     .continuous = 1,
     .flags = kRowStartsEmpty | kRowStoredByControl | kRowIntegerField,
     .control = Field(IDC_POLYGON_SIDES, 0, 1.0, 5.0)},
    // The record's range fields are the slider's bounds times 100; the value is held to
    // -0.99..0 at use.
    {.index = PolygonTool::kDeviation,
     .name = "deviation",
     .meaning = "edge midpoints pulled toward the centre (a star below 0)",
     .type = kSettingReal,
     .value = 0.0,
     .minimum = 0.0,
     .maximum = 9900.0,
     .continuous = 1,
     .flags = kRowStartsEmpty | kRowRangeInControlUnits,
     .low = -0.99,
     .high = 0.0,
     .shownDecimals = 2,
     .control = WithLabel(WithRange(Slider(IDC_POLYGON_DEVIATION, 10), 0, 99, 0),
                          IDC_POLYGON_DEVIATION_LABEL, 1, 2, 0, 0.01)},
};

constexpr int32_t kPreviewInset = 81920;  // 5 pixels

// An edge that is not attached itself: its place follows from the opposite edge and the control's
// template size. A value label with this on the left and ToPage on the right therefore moves with
// the page's right side.
constexpr LayoutEdge Extent() {
  return LayoutEdge{kEdgeExtent, kFromTemplate, 0, 0};
}
constexpr LayoutEdge ToPage() {
  return LayoutEdge{kEdgeAttached, kReferencePage, kFromTemplate, 0};
}
constexpr LayoutEdge Facing(int32_t id) {
  return LayoutEdge{kEdgeAttached, id, kFromTemplate, 0};
}
// The one size given fills both size fields of the rule.
constexpr LayoutRule Rule(int32_t id, int32_t priority, int32_t size, LayoutEdge left,
                          LayoutEdge top, LayoutEdge right, LayoutEdge bottom, int32_t flags) {
  return LayoutRule{id, priority, size, size, left, top, right, bottom, flags, {}, {}, 0, 0};
}

// Each row: a caption that collapses when the page is narrow (the sides caption first:
// equal priorities go in table order), the control stretched between it and the value
// label pinned to the right.
constexpr LayoutRule kLayout[] = {
    Rule(IDC_POLYGON_SIDES_LABEL, 0, kFromTemplate, Extent(), ToPage(), ToPage(), Extent(), 0),
    Rule(IDC_POLYGON_SIDES_CAPTION, 1, 0, ToPage(), ToPage(), Extent(), Extent(), 0),
    Rule(IDC_POLYGON_SIDES, 0, kFromTemplate, Facing(IDC_POLYGON_SIDES_CAPTION), ToPage(),
         Facing(IDC_POLYGON_SIDES_LABEL), Extent(), kCountHeight),
    Rule(IDC_POLYGON_DEVIATION_LABEL, 0, kFromTemplate, Extent(), ToPage(), ToPage(), Extent(),
         kCountWidth),
    // The deviation caption counts toward the width (the sides row has nothing that
    // does), so that a page narrower than the deviation row collapses the captions.
    Rule(IDC_POLYGON_DEVIATION_CAPTION, 1, kFromTemplate, ToPage(), ToPage(), Extent(), Extent(),
         kCountWidth),
    Rule(IDC_POLYGON_DEVIATION, 0, kFromTemplate, Facing(IDC_POLYGON_DEVIATION_CAPTION), ToPage(),
         Facing(IDC_POLYGON_DEVIATION_LABEL), Extent(), kCountWidth | kCountHeight),
};

}  // namespace

void AddPolygon(ICanvasServices* services, int32_t& path, int32_t left, int32_t top, int32_t right,
                int32_t bottom, int32_t sides, double deviation, double angle) {
  if (sides < 1) return;
  // Degrees to radians with the sign turned. The callers pass the negated rotation, so the two
  // signs cancel and the frame turns by the rotation itself.
  const double theta = angle * -0.017453294444444444;
  // The sums are taken in 64 bits, since two 32-bit coordinates can overflow when added.
  const RotatedFrame frame{(int64_t{left} + right) / 2, (int64_t{top} + bottom) / 2,
                           std::cos(theta), std::sin(theta)};
  // The half sizes keep their sign. DrawPreview depends on this: its exchanged top and bottom make
  // hy negative, which flips the figure vertically.
  const double hx = double((int64_t{right} - left) / 2);
  const double hy = double((int64_t{bottom} - top) / 2);
  auto vertex = [&](int32_t i, int64_t out[2]) {
    // The remainder makes the last vertex the same as vertex 0, so the outline closes exactly
    // although the full turn is a rounded constant.
    const double phi = (i % sides) * 6.2831852 / sides;
    out[0] = TruncSaturate(std::sin(phi) * hx);
    out[1] = TruncSaturate(std::cos(phi) * -hy);
  };
  int64_t from[2], to[2];
  vertex(0, from);
  for (int32_t i = 1; i <= sides; ++i) {
    vertex(i, to);
    if (deviation == 0.0) {
      AddPlacedLine(services, path, frame, double(from[0]), double(from[1]), double(to[0]),
                    double(to[1]));
    } else {
      // The midpoint is scaled toward the centre, which is the origin here. From (0, -100) to
      // (100, 0) the plain midpoint is (50, -50); a deviation of -0.5 moves it to (25, -25). Each
      // side then takes two lines, so 5 sides give 10.
      const double mx = std::trunc(double(from[0] + to[0]) * 0.5 * (1 + deviation));
      const double my = std::trunc(double(from[1] + to[1]) * 0.5 * (1 + deviation));
      AddPlacedLine(services, path, frame, double(from[0]), double(from[1]), mx, my);
      AddPlacedLine(services, path, frame, mx, my, double(to[0]), double(to[1]));
    }
    from[0] = to[0];
    from[1] = to[1];
  }
}

PolygonTool::PolygonTool(IUnknown* outer, const ToolDescriptor& descriptor)
    : ShapeTool(outer, descriptor) {
  DeclareSettings(kRows);
}

void PolygonTool::BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) {
  const ShapeBox box = BoxOf(g);
  AddPolygon(services, path, box.left, box.top, box.right, box.bottom, Integer(kRows[kSides]),
             Real(kRows[kDeviation]), -g.rotation);
}

HRESULT PolygonTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  // The vertical corners exchanged, so that vertex 0 points up in the preview.
  AddPolygon(services, path, kPreviewInset, Saturate64(int64_t{size[1]} - kPreviewInset),
             Saturate64(int64_t{size[0]} - kPreviewInset), kPreviewInset, Integer(kRows[kSides]),
             Real(kRows[kDeviation]), -Geometry().rotation);
  return S_OK;
}

OptionPage* PolygonTool::NewOptionPage(IOptionPageSite* site) {
  // When memory runs out the result is null and no exception leaves the method.
  return new (std::nothrow) PolygonPage(PageRequestFor(site));
}

PolygonPage::PolygonPage(const PageRequest& request)
    : ShapePage(request, PageControls{{}, {}, {}, kLayout}) {}

HRESULT PolygonPage::StoreControls(SettingValue* values) {
  HRESULT result = ShapePage::StoreControls(values);
  if (FAILED(result)) return result;
  // The base class has stored its own controls by now; an index that is not in range leaves the
  // deviation alone and still succeeds.
  if (!InRange(PolygonTool::kDeviation)) return S_OK;
  if (SliderControl* slider = Slider(IDC_POLYGON_DEVIATION)) {
    HWND window = slider->window();
    // Position 40 is stored as -0.4. Position 0 gives -0.0, which compares equal to 0.0 and so
    // still means straight edges. The limits 0 and 9900 are the slider's bounds times 100, as in
    // the row, not limits of the stored fraction. Without a window the setting is stored as
    // enabled.
    SetRealSetting(values[PolygonTool::kDeviation], -(slider->GetSliderValue() / 100.0), 0.0,
                   9900.0, numericContinuous_, !window || IsWindowEnabled(window));
  }
  return S_OK;
}

HRESULT PolygonPage::LoadControls(const SettingValue* values) {
  HRESULT result = ShapePage::LoadControls(values);
  // Unlike StoreControls, this goes on after a failure of the base class: the slider is still
  // loaded and the base result is returned at the end.
  if (!InRange(PolygonTool::kDeviation)) return result;
  const SettingValue& record = values[PolygonTool::kDeviation];
  SliderControl* slider = Slider(IDC_POLYGON_DEVIATION);
  if (slider && record.type == kSettingReal) {
    // The reverse of StoreControls: -0.4 goes back to position 40. A record that is not a real
    // leaves the slider as it was.
    slider->SetSliderValue(TruncToSlider(-record.real.value * 100.0), TRUE, FALSE);
    EnableFromRecord(slider->window(), record);
  }
  return result;
}

}  // namespace kelv
