// The demo's text sheet: the text tool in several faces (Arial, Times New Roman and
// Courier New, which stand for the metric-compatible fonts), sizes, styles and
// alignments, as vector outlines and as glyph bitmaps, with anti-aliasing on and off,
// driven through the host as kelvane draw drives it (text/text_sheet.png, its cells in
// text/text_sheet.txt). A grey cross marks each cell's text origin.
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

constexpr int32_t kCellWidth = 220;
constexpr int32_t kCellHeight = 84;
constexpr int32_t kColumns = 4;

struct TextCell {
  const char* label;
  const char* face;
  int points;
  const char* style;  // RTF character words before the text: "\\b", "\\i", "\\ul"...
  const char* text;   // "\n" ends a paragraph; "|" switches to plain text
  int align;          // 0 left, 1 centre, 2 right
  bool vector;
  bool antialias;
  int x, y;  // the origin in picture coordinates (y down)
};

const TextCell kCells[] = {
    {"Arial 13, vector", "Arial", 13, "", "Arial: the quick brown fox", 0, true, true, 8, 24},
    {"Times New Roman 13, vector", "Times New Roman", 13, "", "Times: the quick brown fox", 0, true,
     true, 8, 24},
    {"Courier New 14, vector", "Courier New", 14, "", "Courier: quick fox", 0, true, true, 8, 24},
    {"Arial 8, 10, 12 points, bitmap", "Arial", 8, "", "8 points\n", 0, false, true, 8, 16},
    {"Arial 24 bold", "Arial", 24, "\\b", "Bold 24", 0, true, true, 8, 40},
    {"Times New Roman 24 italic", "Times New Roman", 24, "\\i", "Italic 24", 0, true, true, 8, 40},
    {"Courier New 20 underlined (glyphs carry no underline)", "Courier New", 20, "\\ul",
     "Underline", 0, true, true, 8, 40},
    {"Arial 16 bold italic, then plain", "Arial", 16, "\\b\\i", "Bold italic |plain", 0, true, true,
     8, 40},
    {"Arial 40, vector, anti-aliased", "Arial", 40, "", "Agfy 40", 0, true, true, 8, 56},
    {"Arial 40, vector, aliased", "Arial", 40, "", "Agfy 40", 0, true, false, 8, 56},
    {"Arial 40, bitmap, grey", "Arial", 40, "", "Agfy 40", 0, false, true, 8, 56},
    {"Arial 40, bitmap, 1 bit", "Arial", 40, "", "Agfy 40", 0, false, false, 8, 56},
    {"left aligned", "Times New Roman", 16, "", "Left aligned\nsecond line", 0, true, true, 12, 30},
    {"centred", "Times New Roman", 16, "", "Centred\nthe second line", 1, true, true, 110, 30},
    {"right aligned", "Times New Roman", 16, "", "Right aligned\nsecond", 2, true, true, 208, 30},
    {"Times New Roman 60 bitmap, grey", "Times New Roman", 60, "\\b", "Tg", 0, false, true, 8, 66},
};

// The RTF of one cell: its face, size and style; "|" switches the style off.
std::string CellRtf(const TextCell& c) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 " +
                    std::string(c.face) + ";}}\\f0\\fs" + std::to_string(c.points * 2) + c.style +
                    " ";
  for (const char* p = c.text; *p; ++p) {
    if (*p == '\n') {
      rtf += "\\par ";
    } else if (*p == '|') {
      rtf += "\\plain\\f0\\fs" + std::to_string(c.points * 2) + " ";
    } else {
      rtf += *p;
    }
  }
  // The small sizes cell shows three sizes, one line each.
  if (c.points == 8 && !c.vector) rtf += "\\fs20 10 points\\par\\fs24 12 points";
  return rtf + "}";
}

void MarkOrigin(host::Image& cell, int32_t x, int32_t y) {
  const Pixel64 grey{44000, 44000, 44000, 65535};
  for (int32_t d = -4; d <= 4; ++d) {
    if (x + d >= 0 && x + d < kCellWidth && y >= 0 && y < kCellHeight) cell.at(x + d, y) = grey;
    if (y + d >= 0 && y + d < kCellHeight && x >= 0 && x < kCellWidth) cell.at(x, y + d) = grey;
  }
}

bool DrawCell(const TextCell& c, IPluginOptions* brush, host::Image& cell, std::string& error) {
  host::ComPtr<IPluginOptions> tool;
  std::string name;
  host::Status status =
      CreateKind("TALIX.BMPDrawFont", host::PluginKindName::kTool, IID_IBitmapTool,
                 static_cast<uint32_t>(host::DrawMode::kDraw), tool, name);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  const std::vector<std::string> texts = {"text=" + CellRtf(c),
                                          "alignment=" + std::to_string(c.align),
                                          std::string("vector=") + (c.vector ? "1" : "0")};
  status = ApplySettingTexts(tool.get(), name, texts);
  if (!status.ok) {
    error = status.message;
    return false;
  }
  const std::string point = std::to_string(c.x) + "," + std::to_string(c.y);
  std::vector<host::GestureEvent> events;
  if (!host::ParseGesture("down " + point + "; up " + point, events, error)) return false;
  cell = host::Image(kCellWidth, kCellHeight, Pixel64{65535, 65535, 65535, 65535});
  MarkOrigin(cell, c.x, c.y);
  host::Selection selection(kCellWidth, kCellHeight);
  host::DrawingHost host(cell, selection);
  host.SetMode(host::DrawMode::kDraw);
  host.SetBrush(static_cast<IBitmapPixelFilter*>(brush));
  host.SetTool(static_cast<IBitmapTool*>(tool.get()));
  host.canvas().SetAntialias(c.antialias);
  host.canvas().SetColors(host::CanvasColors{Pixel64{30000, 6000, 4000, 65535}});
  const HRESULT hr = host::RunGesture(static_cast<IBitmapTool*>(tool.get()), host, events, nullptr);
  if (FAILED(hr)) {
    error = std::string(c.label) + ": " + FailureText("BMPDrawFont", "the gesture", hr);
    return false;
  }
  return true;
}

bool TextSheet(const std::string& dir, std::string& error) {
  const std::string folder = dir + "/text";
  if (!PrepareSheetFolder(folder, error)) return false;
  host::ComPtr<IPluginOptions> brush;
  if (!MakeRoundBrush(brush, error)) return false;
  const int32_t count = static_cast<int32_t>(std::size(kCells));
  CellSheet sheet(kCellWidth, kCellHeight, kColumns, count);
  for (int32_t i = 0; i < count; ++i) {
    host::Image cell;
    if (!DrawCell(kCells[i], brush.get(), cell, error)) return false;
    sheet.Place(i, cell,
                std::string(kCells[i].label) + " (at " + std::to_string(kCells[i].x) + "," +
                    std::to_string(kCells[i].y) + ")");
  }
  return sheet.Write(folder + "/text_sheet", error);
}

const DemoStepRegistration kTextSheet({"text sheet (text/text_sheet.png, text/text_sheet.txt)", 47,
                                       TextSheet});

}  // namespace
}  // namespace kelv::cli
