// The demo's brush stroke sheet: both brush tips stroking the same curve at several
// sizes, hardnesses, densities, steps, rotations and opacities, with anti-aliasing on
// and off, through the host exactly as a tool's stroke goes (strokes/stroke_sheet.png,
// its cells listed in strokes/stroke_sheet.txt).
#include <string>
#include <vector>

#include "cli/cell_sheet.h"
#include "cli/command.h"
#include "cli/draw_support.h"
#include "host/apply_driver.h"
#include "host/canvas_frame.h"
#include "host/drawing_host.h"
#include "server/interface_ids.h"

namespace kelv::cli {
namespace {

// Shows what each brush setting does by stroking one fixed curve once per table entry. StrokeSheet
// walks the table; StrokeCell creates a new brush for the entry, loads it with the records from
// BrushSettings, and strokes the curve on a white picture of its own, which then takes its place
// on the sheet. No state passes between cells. A brush that reports E_NOTIMPL turns the whole
// sheet into a short text note, while any other failure ends the step with a message.
constexpr int32_t kCellWidth = 168;
constexpr int32_t kCellHeight = 64;
constexpr int32_t kColumns = 5;

// One stroke: the brush and its eight settings (width, height, opacity, density, step,
// lock sizes, rotation, hardness) and the canvas's anti-aliasing.
struct SheetCell {
  const char* label;
  // Picks the brush: the round tip when true, the rectangular one when false.
  bool round;
  int32_t width, height;
  // Both are fractions from 0 to 1, so "density 20" in a label is 0.2 here.
  double opacity, density;
  int32_t step;
  double rotation, hardness;
  // Set on the canvas, not among the brush's records.
  bool antialias;
};

// Grouped in fives to match the five columns: round sizes, rectangle sizes, hardness, density and
// step, rotation, then opacity and anti-aliasing. An entry added in the middle shifts the groups
// after it. Within a group the other settings mostly stay fixed, so that neighbours can be
// compared.
const SheetCell kCells[] = {
    {"round 1", true, 1, 1, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 4", true, 4, 4, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 10", true, 10, 10, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 20", true, 20, 20, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 40", true, 40, 40, 1.0, 1.0, 1, 0, 0.5, true},
    {"rectangle 1", false, 1, 1, 1.0, 1.0, 1, 0, 0.5, true},
    {"rectangle 4", false, 4, 4, 1.0, 1.0, 1, 0, 0.5, true},
    {"rectangle 10", false, 10, 10, 1.0, 1.0, 1, 0, 0.5, true},
    {"rectangle 20", false, 20, 20, 1.0, 1.0, 1, 0, 0.5, true},
    {"rectangle 40", false, 40, 40, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 24 hardness 0", true, 24, 24, 1.0, 1.0, 1, 0, 0.0, true},
    {"round 24 hardness 50", true, 24, 24, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 24 hardness 100", true, 24, 24, 1.0, 1.0, 1, 0, 1.0, true},
    {"rectangle 24 hardness 0", false, 24, 24, 1.0, 1.0, 1, 0, 0.0, true},
    {"rectangle 24 hardness 100", false, 24, 24, 1.0, 1.0, 1, 0, 1.0, true},
    {"round 16 density 100", true, 16, 16, 1.0, 1.0, 1, 0, 1.0, true},
    {"round 16 density 50", true, 16, 16, 1.0, 0.5, 1, 0, 1.0, true},
    {"round 16 density 20", true, 16, 16, 1.0, 0.2, 1, 0, 1.0, true},
    {"round 16 step 10", true, 16, 16, 1.0, 1.0, 10, 0, 1.0, true},
    {"round 16 step 30", true, 16, 16, 1.0, 1.0, 30, 0, 1.0, true},
    {"rectangle 24x6 rotation 0", false, 24, 6, 1.0, 1.0, 1, 0, 1.0, true},
    {"rectangle 24x6 rotation 30", false, 24, 6, 1.0, 1.0, 1, 30, 1.0, true},
    {"rectangle 24x6 rotation 90", false, 24, 6, 1.0, 1.0, 1, 90, 1.0, true},
    {"round 24x8 rotation 45", true, 24, 8, 1.0, 1.0, 1, 45, 1.0, true},
    {"round 24x8 rotation 135", true, 24, 8, 1.0, 1.0, 1, 135, 1.0, true},
    {"round 16 opacity 100", true, 16, 16, 1.0, 1.0, 1, 0, 0.5, true},
    {"round 16 opacity 50", true, 16, 16, 0.5, 1.0, 1, 0, 0.5, true},
    {"round 16 opacity 20", true, 16, 16, 0.2, 1.0, 1, 0, 0.5, true},
    {"round 6 anti-aliased", true, 6, 6, 1.0, 1.0, 1, 0, 1.0, true},
    {"round 6 aliased", true, 6, 6, 1.0, 1.0, 1, 0, 1.0, false},
};

// Builds an integer record with its range. The type field tells the reader which value member
// holds the data, so it must match the member filled in.
SettingValue Integer(int32_t value, int32_t minimum, int32_t maximum) {
  SettingValue v{};
  v.type = kSettingInteger;
  v.continuous = 1;
  v.enabled = 1;
  v.integer = {value, minimum, maximum};
  return v;
}

// The same for a real value; the type and the member change together.
SettingValue Real(double value, double minimum, double maximum) {
  SettingValue v{};
  v.type = kSettingReal;
  v.continuous = 1;
  v.enabled = 1;
  v.real = {value, minimum, maximum};
  return v;
}

// The brush knows its settings by position, so this order must not change. Lock sizes is sent as 0
// for every cell: with it on, the height would follow the width and the 24x6 and 24x8 entries
// would lose their shape.
std::vector<SettingValue> BrushSettings(const SheetCell& c) {
  return {Integer(c.width, 1, 100), Integer(c.height, 1, 100), Real(c.opacity, 0, 1),
          Real(c.density, 0, 1),    Integer(c.step, 1, 100),   Integer(0, 0, 1),
          Real(c.rotation, 0, 360), Real(c.hardness, 0, 1)};
}

// Strokes one cell's curve into a picture of its own; E_NOTIMPL while the module does
// not implement the brush.
HRESULT StrokeCell(const SheetCell& c, host::Image& cell, std::string& error) {
  host::ComPtr<IPluginOptions> brush;
  std::string name;
  const host::Status status =
      CreateKind(c.round ? "TALIX.BMPRoundPF" : "TALIX.BMPRectanglePF",
                 host::PluginKindName::kBrush, IID_IBitmapPixelFilter, 0x10, brush, name);
  // Reported as E_FAIL with a message, so that a brush that cannot be created stops the step and
  // is not taken for one that is not implemented.
  if (!status.ok) {
    error = status.message;
    return E_FAIL;
  }
  const std::vector<SettingValue> settings = BrushSettings(c);
  HRESULT hr = brush->SetSettings(settings.data(), static_cast<uint32_t>(settings.size()), FALSE);
  // Passed on without a message: StrokeSheet tests for E_NOTIMPL and otherwise adds the cell's
  // label.
  if (FAILED(hr)) return hr;
  cell = host::Image(kCellWidth, kCellHeight, Pixel64{65535, 65535, 65535, 65535});
  host::Selection selection(kCellWidth, kCellHeight);
  host::DrawingHost host(cell, selection);
  host.SetBrush(static_cast<IBitmapPixelFilter*>(brush.get()));
  host.canvas().SetColors(host::CanvasColors{Pixel64{12000, 8000, 40000, 65535}});
  host.canvas().SetAntialias(c.antialias);
  host::CanvasServices& services = host.canvas().services();
  int32_t path = 0;
  services.CreatePath(&path);
  // The control point at y = -6 lies above the cell, but the curve does not go there: a quarter of
  // the way along it is near (39, 26), close to its highest point. Even the 40 pixel tip, reaching
  // 20 pixels up from there, stays below the top edge.
  if (!host::AddPathText("16,44 c 50,-6 70,70 104,30 m 104,30 c 120,12 140,14 152,22", kCellHeight,
                         services, path, error)) {
    return E_FAIL;
  }
  // The two curves meet at (104, 30): one stroke through both.
  RECT changed{};
  hr = host.StrokeWithBrush(*services.Segments(path), &changed);
  // Released only after the stroke has read its segments, whatever the result was.
  services.DestroyPath(&path);
  return hr;
}

bool StrokeSheet(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/strokes";
  if (!PrepareSheetFolder(folder, error)) return false;
  const int32_t count = static_cast<int32_t>(sizeof(kCells) / sizeof(kCells[0]));
  CellSheet sheet(kCellWidth, kCellHeight, kColumns, count);
  for (int32_t i = 0; i < count; ++i) {
    host::Image cell;
    const HRESULT hr = StrokeCell(kCells[i], cell, error);
    // Writing the note counts as success, so the demo can go on without the brushes. The cells
    // placed so far are dropped.
    if (hr == E_NOTIMPL) {
      // The brushes are not there yet: say so instead of a sheet of empty cells.
      return WriteTextFile(folder + "/stroke_sheet.txt",
                           "brush strokes: not implemented yet by the module\n", error);
    }
    if (FAILED(hr)) {
      // StrokeCell fills in error for a failed creation or path text, but not for a failing
      // SetSettings or stroke; only those get this general message.
      if (error.empty()) error = std::string(kCells[i].label) + ": the stroke failed";
      return false;
    }
    sheet.Place(i, cell, kCells[i].label);
  }
  return sheet.Write(folder + "/stroke_sheet", error);
}

// Constructed at program start, which enters StrokeSheet among the demo's steps.
const DemoStepRegistration kStrokeSheet(
    {"brush stroke sheet (strokes/stroke_sheet.png, strokes/stroke_sheet.txt)", 45, StrokeSheet});

}  // namespace
}  // namespace kelv::cli
