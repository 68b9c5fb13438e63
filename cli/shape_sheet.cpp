// The demo's shape sheet: the rectangle, ellipse, polygon, closed-shape and paint tools
// in each mode they have, with rotated and centred drags, rounded corners, stars and
// fills of tolerance 0 and 40 %, normal and adaptive, driven through the host exactly as
// kelvane draw drives them (shapes/shape_sheet.png, its cells in shapes/shape_sheet.txt).
#include <cmath>
#include <string>
#include <vector>

#include "cli/cell_sheet.h"
#include "cli/command.h"
#include "cli/draw_support.h"
#include "host/apply_driver.h"
#include "host/canvas_frame.h"
#include "host/drawing_host.h"
#include "host/path_text.h"
#include "server/interface_ids.h"

namespace kelv::cli {
namespace {

// Turns a table of tool gestures into one contact sheet. ShapeSheet prepares the folder and a
// round brush, then hands each table entry to DrawCell, which has MakeTool build a fresh tool,
// gives the entry its own picture and selection, and plays the gesture through a DrawingHost. A
// result that is a selection or a recorded path is then made visible in the picture. The cells
// share only the brush, and the first failure ends the run before the sheet is written.
constexpr int32_t kCellWidth = 120;
constexpr int32_t kCellHeight = 90;
constexpr int32_t kColumns = 6;

// One drawing: the tool, the mode, the gesture, setting texts, and (polygons) a
// deviation below 0 written into its record directly.
struct ShapeCell {
  const char* label;
  const char* tool;
  host::DrawMode mode;
  const char* gesture;
  std::vector<const char*> settings;
  // 0 leaves the tool's own value alone. Any other value needs a tool with at least seven
  // settings, because MakeTool writes it into record 6.
  double deviation = 0.0;
  bool picture = false;  // drawn on the fill picture instead of white
};

using host::DrawMode;

// The order here is the order of the cells: 24 entries, enough for four rows of six.
// Initialisation is positional, so the fill entries spell out a deviation of 0 to reach the
// picture flag. Tolerances count on a scale of 65535: 40 % is 26214, and 5 % is 3276.75, cut to
// 3276.
const ShapeCell kCells[] = {
    {"rectangle", "BMPDrawRectangle", DrawMode::kDraw, "down 15,15; move 60,40; up 100,70", {}},
    {"rectangle rotated drag",
     "BMPDrawRectangle",
     DrawMode::kDraw,
     "down 60,45 ctrl; move 90,30 ctrl; up 95,25 ctrl",
     {}},
    {"rectangle centred drag",
     "BMPDrawRectangle",
     DrawMode::kDraw,
     "down 60,45 shift; up 95,70 shift",
     {}},
    {"rectangle rotation 20",
     "BMPDrawRectangle",
     DrawMode::kDraw,
     "down 20,20; up 100,70",
     {"rotation=20"}},
    {"rectangle corner radius 15",
     "BMPDrawRectangle",
     DrawMode::kDraw,
     "down 15,15; up 105,75",
     {"corner-radius=15"}},
    {"rectangular selection",
     "BMPDrawRectangle",
     DrawMode::kSelect,
     "down 15,15; up 100,70",
     {"corner-radius=8"}},
    {"ellipse", "BMPDrawEllipse", DrawMode::kDraw, "down 10,15; up 110,75", {}},
    {"ellipse rotation 30",
     "BMPDrawEllipse",
     DrawMode::kDraw,
     "down 15,25; up 105,65",
     {"rotation=30"}},
    {"ellipse rotated drag",
     "BMPDrawEllipse",
     DrawMode::kDraw,
     "down 60,45 ctrl; move 100,30 ctrl; up 105,20 ctrl",
     {}},
    {"elliptical selection, centred",
     "BMPDrawEllipse",
     DrawMode::kSelect,
     "down 60,45; move 61,45; move 62,45 shift; up 100,75 shift",
     {}},
    {"polygon 5 sides", "BMPPolygonTool", DrawMode::kDraw, "down 20,10; up 100,80", {}},
    {"polygon 8 sides rotated 22.5",
     "BMPPolygonTool",
     DrawMode::kDraw,
     "down 20,10; up 100,80",
     {"sides=8", "rotation=22.5"}},
    {"star 5, deviation -0.5",
     "BMPPolygonTool",
     DrawMode::kDraw,
     "down 20,10; up 100,80",
     {"sides=5"},
     -0.5},
    {"star 12, deviation -0.8",
     "BMPPolygonTool",
     DrawMode::kDraw,
     "down 20,5; up 100,85",
     {"sides=12"},
     -0.8},
    {"polygon selection, star",
     "BMPPolygonTool",
     DrawMode::kSelect,
     "down 20,10; up 100,80",
     {"sides=6"},
     -0.4},
    {"polygon rotated drag",
     "BMPPolygonTool",
     DrawMode::kDraw,
     "down 60,45 ctrl; move 90,20 ctrl; up 95,15 ctrl",
     {"sides=3"}},
    {"closed shape, pen lifted",
     "BMPClosedShapeTool",
     DrawMode::kDraw,
     "down 10,10; move 50,12; move 55,40; move 70,40 alt; move 80,20 alt; move 90,20; "
     "move 110,50; move 85,80; up 80,80",
     {}},
    {"lasso selection",
     "BMPClosedShapeTool",
     DrawMode::kSelect,
     "down 20,20; move 100,15; move 60,50; move 105,80; move 15,75; up 15,75",
     {}},
    {"closed path",
     "BMPClosedShapeTool",
     DrawMode::kPath,
     "down 20,20; move 100,15; move 60,50; move 105,80; move 15,75; up 15,75",
     {}},
    {"fill, tolerance 0", "BMPDrawPaint", DrawMode::kDraw, "down 30,45; up 30,45", {}, 0, true},
    {"fill, tolerance 40",
     "BMPDrawPaint",
     DrawMode::kDraw,
     "down 30,45; up 30,45",
     {"tolerance=26214"},
     0,
     true},
    {"fill, tolerance 5, adaptive",
     "BMPDrawPaint",
     DrawMode::kDraw,
     "down 30,45; up 30,45",
     {"tolerance=3276", "adaptive=1"},
     0,
     true},
    {"fill, tolerance 5, normal",
     "BMPDrawPaint",
     DrawMode::kDraw,
     "down 30,45; up 30,45",
     {"tolerance=3276"},
     0,
     true},
    {"magic wand, tolerance 40",
     "BMPDrawPaint",
     DrawMode::kSelect,
     "down 30,45; up 30,45",
     {"tolerance=26214"},
     0,
     true},
};

// The fill picture: a horizontal gradient with a dark ring whose gap is only diagonal.
host::Image FillPicture() {
  host::Image image(kCellWidth, kCellHeight);
  for (int32_t y = 0; y < kCellHeight; ++y) {
    for (int32_t x = 0; x < kCellWidth; ++x) {
      // Rises from 30000 at x = 0 to 30000 + 119 * 250 = 59750 at the right edge, which fits 16
      // bits. A cell wider than 143 pixels would wrap round.
      const uint16_t v = static_cast<uint16_t>(30000 + x * 250);
      const double r = std::hypot(x - 60.0, y - 45.0);
      // The ring lies 25 to 28 pixels from (60, 45). The exception opens (78, 63) and (79, 64), at
      // distances 25.5 and 26.9, which touch only at a corner. A fill starting at (30, 45),
      // outside the ring, gets in only if it also steps diagonally.
      const bool ring = r >= 25 && r < 28 && !(x > 60 && y > 45 && x - y == 15);
      // Pixel64 lists blue, green, red, alpha, so the gradient runs in blue alone while green and
      // red stay constant.
      image.at(x, y) = ring ? Pixel64{8000, 8000, 8000, 65535} : Pixel64{v, 50000, 20000, 65535};
    }
  }
  return image;
}

// Creates the entry's tool for its mode and applies the setting texts, then the deviation if there
// is one. The order matters: the deviation step reads all the records back and writes them all
// again, so it carries the texts' values along.
host::Status MakeTool(const ShapeCell& c, host::ComPtr<IPluginOptions>& tool) {
  std::string name;
  host::Status status = CreateKind(c.tool, host::PluginKindName::kTool, IID_IBitmapTool,
                                   static_cast<uint32_t>(c.mode), tool, name);
  if (!status.ok) return status;
  std::vector<std::string> texts(c.settings.begin(), c.settings.end());
  status = ApplySettingTexts(tool.get(), name, texts);
  if (!status.ok || c.deviation == 0.0) return status;
  // The deviation's record holds the slider's range; its value lies below 0.
  host::SettingList settings;
  bool available = false;
  status = host::ReadFilterSettings(tool.get(), settings, available);
  // Record 6 must exist before it is written, hence at least seven records. A read that succeeds
  // but finds no settings is an error here too, since the cell would otherwise show a plain
  // polygon under a star's label.
  if (!status.ok || !available || settings.size() < 7)
    return host::Status::Error(name + ": no settings");
  settings.SetReal(6, c.deviation);
  // The whole list goes back, not just the changed record. A refusal stops the cell.
  if (FAILED(tool->SetSettings(settings.data(), settings.size(), FALSE))) {
    return host::Status::Error(name + ": the deviation was not taken");
  }
  return {};
}

// Leaves the finished picture in cell, or returns false with a message in error. The brush is
// borrowed from the caller, while the tool, selection and host last for this one call.
bool DrawCell(const ShapeCell& c, IPluginOptions* brush, host::Image& cell, std::string& error) {
  host::ComPtr<IPluginOptions> tool;
  const host::Status status = MakeTool(c, tool);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  std::vector<host::GestureEvent> events;
  if (!host::ParseGesture(c.gesture, events, error)) return false;
  // The picture must have its size and background before the host is built on it, as the gesture
  // paints straight into it.
  cell = c.picture ? FillPicture()
                   : host::Image(kCellWidth, kCellHeight, Pixel64{65535, 65535, 65535, 65535});
  host::Selection selection(kCellWidth, kCellHeight);
  host::DrawingHost host(cell, selection);
  // The same mode the tool was created for in MakeTool; the two must agree for the gesture to give
  // the result its label names.
  host.SetMode(c.mode);
  host.SetBrush(static_cast<IBitmapPixelFilter*>(brush));
  // The downcast holds because MakeTool asked CreateKind for IID_IBitmapTool.
  host.SetTool(static_cast<IBitmapTool*>(tool.get()));
  // Blue 12000, green 8000, red 40000: a dark red that stands out on white and on the fill
  // picture.
  host.canvas().SetColors(host::CanvasColors{Pixel64{12000, 8000, 40000, 65535}});
  const HRESULT hr = host::RunGesture(static_cast<IBitmapTool*>(tool.get()), host, events, nullptr);
  if (FAILED(hr)) {
    error = std::string(c.label) + ": " + FailureText(c.tool, "the gesture", hr);
    return false;
  }
  if (c.mode == DrawMode::kSelect) {
    // The selection, shown over the picture as a darkened area.
    const host::Image mask = host::SelectionPicture(selection);
    for (int32_t y = 0; y < kCellHeight; ++y) {
      for (int32_t x = 0; x < kCellWidth; ++x) {
        Pixel64& p = cell.at(x, y);
        // An unselected pixel (mask 0) keeps 65535 / 65535 of its colour, a fully selected one
        // 32768 / 65535, about half, and partial selection falls in between.
        const uint32_t keep = 65535 - mask.at(x, y).red / 2;
        // The products are unsigned 32-bit: the largest, 65535 * 65535 = 4294836225, still fits.
        // Signed arithmetic would overflow.
        p = Pixel64{uint16_t(p.blue * keep / 65535), uint16_t(p.green * keep / 65535),
                    uint16_t(p.red * keep / 65535), 65535};
      }
    }
  } else if (c.mode == DrawMode::kPath) {
    // Path mode hands its outlines to the host as recorded paths, so they are stroked here with
    // the same brush to make them show.
    for (const host::RecordedPath& path : host.paths()) {
      RECT changed{};
      host.StrokeWithBrush(path.segments, &changed);
    }
  }
  return true;
}

// The brush is made once and must outlive the loop, as DrawCell is given only a plain pointer to
// it.
bool ShapeSheet(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/shapes";
  if (!PrepareSheetFolder(folder, error)) return false;
  host::ComPtr<IPluginOptions> brush;
  if (!MakeRoundBrush(brush, error)) return false;
  const int32_t count = static_cast<int32_t>(std::size(kCells));
  CellSheet sheet(kCellWidth, kCellHeight, kColumns, count);
  for (int32_t i = 0; i < count; ++i) {
    host::Image cell;
    if (!DrawCell(kCells[i], brush.get(), cell, error)) return false;
    // The caption carries the tool and gesture as well as the label, so a cell can be drawn again
    // from the text list.
    sheet.Place(
        i, cell,
        std::string(kCells[i].label) + " (" + kCells[i].tool + ": " + kCells[i].gesture + ")");
  }
  return sheet.Write(folder + "/shape_sheet", error);
}

// Constructed at program start, which enters ShapeSheet among the demo's steps without a direct
// call to it.
const DemoStepRegistration kShapeSheet(
    {"shape and fill sheet (shapes/shape_sheet.png, shapes/shape_sheet.txt)", 46, ShapeSheet});

}  // namespace
}  // namespace kelv::cli
