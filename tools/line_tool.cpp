// The line tool.
#include "tools/line_tool.h"

#include <cmath>

#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {
namespace {

// The line's ends in 18.14 fixed point; the records say -4000..4000, the values are
// used as they are.
constexpr SettingRow LineRow(uint32_t index, const char* name, const char* meaning) {
  // The shown number is the value divided by 16384, less one half, so a pixel's centre reads as a
  // whole number: 172032 is 10.5 and shows as 10.00.
  return SettingRow{.index = index,
                    .name = name,
                    .meaning = meaning,
                    .type = kSettingInteger,
                    .value = 0,
                    .minimum = -4000,
                    .maximum = 4000,
                    .continuous = 0,
                    .unit = "px",
                    .shownScale = 1.0 / 16384.0,
                    .shownOffset = -0.5,
                    .shownDecimals = 2};
}

constexpr SettingRow kRows[] = {
    LineRow(LineTool::kX0, "x0", "start of the last line, x in 18.14 fixed point"),
    LineRow(LineTool::kY0, "y0", "start of the last line, y in 18.14 fixed point"),
    LineRow(LineTool::kX1, "x1", "end of the last line, x in 18.14 fixed point"),
    LineRow(LineTool::kY1, "y1", "end of the last line, y in 18.14 fixed point"),
};

constexpr double kDegreesPerRadian = 57.29577319531843;
constexpr int32_t kPreviewInset = 81920;  // 5 pixels

// The tests come before the cast because converting a NaN or an out-of-range double to int32_t is
// undefined in C++.
int32_t Saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// a + (b - c), saturated.
int32_t Offset(int32_t a, int32_t b, int32_t c) {
  // The sum is formed in 64 bits, so only the final result can hit the limits, not the difference
  // on the way.
  return Saturate(int64_t{a} + (int64_t{b} - c));
}

}  // namespace

void SnapLineEnd(const int32_t start[2], int32_t end[2], uint32_t amountDegrees) {
  if (amountDegrees == 0) return;
  const double a = amountDegrees;
  const double dx = double(end[0]) - start[0], dy = double(end[1]) - start[1];
  const double length = std::sqrt(dx * dx + dy * dy);
  // Truncation drops the part of a step already turned, on either side of zero. With a step of 15,
  // an end at (100, 30) from the origin lies at about 16.7 degrees, so n is 1; the length of 104.4
  // laid out at 15 degrees gives (100, 27).
  const double n = std::trunc(std::atan2(dy, dx) * kDegreesPerRadian / a);
  const double phi = a * n * 3.141593 / 180.0;
  end[0] = Saturate(int64_t{start[0]} + int64_t{Saturate(std::trunc(std::cos(phi) * length))});
  end[1] = Saturate(int64_t{start[1]} + int64_t{Saturate(std::trunc(length * std::sin(phi)))});
}

LineTool::LineTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {
  DeclareSettings(kRows);
}

void LineTool::CommittedLine(int32_t out[4]) const {
  // Read without clamping because fixed-point values soon pass the rows' limit of 4000: one whole
  // pixel is already 16384.
  for (uint32_t i = 0; i < 4; ++i) out[i] = IntegerUnclamped(kRows[i]);
}

void LineTool::Reflect(const int32_t p[2], int32_t out[2]) const {
  for (int axis = 0; axis < 2; ++axis) {
    const int64_t from = working_[axis], to = working_[2 + axis];
    // Keeps the midpoint in place while the end follows p. A working line from 100 to 200 has its
    // midpoint at 150, so p = 220 gives a start of 80, and the next move finds the same midpoint
    // again.
    const int64_t mid = from + (to - from) / 2;
    out[axis] = Saturate(2 * mid - p[axis]);
  }
}

void LineTool::ShowWorkingLine(IBitmapCanvas* canvas, IToolSite* site) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services || !site) return;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return;
  services->AddLine(&path, working_, working_ + 2);
  // The path lives only for this call: it is shown first and then destroyed, and the lasting copy
  // of the line is working_.
  site->ShowPreview(&path);
  services->DestroyPath(&path);
}

HRESULT LineTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  const int32_t* p = startPoint().fixed;
  if (HoldsKeys(flags, Modifiers().lineMove)) {
    // The last line, moved so that its end lies under the cursor.
    int32_t line[4];
    CommittedLine(line);
    // With a last line from 10 to 30 and a press at 50, the start becomes 10 + (50 - 30) = 30; the
    // end is set to 50 below, so length and direction are kept.
    working_[0] = Offset(line[0], p[0], line[2]);
    working_[1] = Offset(line[1], p[1], line[3]);
  } else {
    working_[0] = p[0];
    working_[1] = p[1];
  }
  // Without the move keys, start and end coincide here, so the gesture opens with a line of no
  // length.
  working_[2] = p[0];
  working_[3] = p[1];
  ShowWorkingLine(canvas, site);
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT LineTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  if (buttonDown()) {
    const ToolModifiers keys = Modifiers();
    // The modes exclude each other in a fixed order: move wins over centre, and centre wins over
    // angle snapping.
    const bool move = HoldsKeys(flags, keys.lineMove);
    const bool center = !move && HoldsKeys(flags, keys.lineCenter);
    const int32_t* p = currentPoint().fixed;
    int32_t start[2] = {working_[0], working_[1]};
    int32_t end[2] = {p[0], p[1]};
    if (move) {
      // The line follows the cursor by its end.
      start[0] = Offset(working_[0], p[0], working_[2]);
      start[1] = Offset(working_[1], p[1], working_[3]);
    } else if (center) {
      Reflect(p, start);
    } else if (HoldsKeys(flags, keys.lineAngle)) {
      SnapLineEnd(start, end, keys.lineAngleStep);
    }
    // working_ is overwritten only now, since the move and centre cases above work from the
    // previous start and end.
    working_[0] = start[0], working_[1] = start[1], working_[2] = end[0], working_[3] = end[1];
    ShowWorkingLine(canvas, site);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT LineTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                           int32_t point2[2], int32_t flags) {
  // Taken before the base class handles the release, because the commit below must know whether a
  // press was under way.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  // A cancelled gesture leaves the settings alone, so the last committed line stays the one that
  // Draw strokes.
  if (flags & kFlagCancel) return S_OK;
  if (wasDown) {
    const ToolModifiers keys = Modifiers();
    const bool move = HoldsKeys(flags, keys.lineMove);
    const bool center = !move && HoldsKeys(flags, keys.lineCenter);
    const int32_t* p = endPoint().fixed;
    int32_t start[2] = {working_[0], working_[1]};
    int32_t end[2] = {p[0], p[1]};
    if (center) Reflect(p, start);
    // Snapped as while moving, so that the committed line is the last preview.
    if (!move && !center && HoldsKeys(flags, keys.lineAngle)) {
      SnapLineEnd(start, end, keys.lineAngleStep);
    }
    if (site) site->HidePreview();
    const int32_t line[4] = {start[0], start[1], end[0], end[1]};
    for (uint32_t i = 0; i < 4; ++i) {
      // The settings are stored before RenderTool below because Draw takes its line from them and
      // not from working_. The range is that of the rows, while the values are fixed point.
      SetIntegerSetting(settings_[i], line[i], -4000, 4000, 0, true);
      working_[i] = line[i];
    }
    if (canvas && site) {
      site->PrepareCommit();
      // RenderTool receives this rectangle between PrepareCommit and Commit, and Commit is then
      // given the same one, so the three calls must stay in this order.
      RECT changed{};
      canvas->RenderTool(&changed);
      site->Commit(&changed);
    }
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT LineTool::Draw(IBitmapCanvas* canvas, int32_t arg) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return E_POINTER;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return E_FAIL;
  int32_t line[4];
  CommittedLine(line);
  services->AddLine(&path, line, line + 2);
  // The result is held back so that the path is destroyed whether or not the stroke succeeded.
  const HRESULT result = canvas->StrokePath(&path, 0, arg);
  services->DestroyPath(&path);
  return result;
}

HRESULT LineTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  const int32_t from[2] = {kPreviewInset, kPreviewInset};
  // Subtracting in 64 bits keeps a very small or negative size from wrapping; the inset leaves 5
  // pixels free at both ends.
  const int32_t to[2] = {Saturate(int64_t{size[0]} - kPreviewInset),
                         Saturate(int64_t{size[1]} - kPreviewInset)};
  return services->AddLine(&path, from, to);
}

HRESULT LineTool::UpdateStatus(ICanvasServices* services, IToolSite* site, const int32_t point[2],
                               const int32_t*, int32_t) {
  if (!services) return S_OK;
  std::string name;
  if (!ModeName(&name)) {
    services->SetPrompt("");
    return S_OK;
  }
  const ToolModifiers keys = Modifiers();
  const std::string move = KeyNames(keys.lineMove);
  if (!buttonDown()) {
    SetPromptWithHint(services, FormatStatus(IDS_STATUS_LINE_UP, name.c_str(), move.c_str()));
    return S_OK;
  }
  const std::string angle = KeyNames(keys.lineAngle), center = KeyNames(keys.lineCenter);
  services->SetPrompt(
      FormatStatus(IDS_STATUS_LINE_DOWN, name.c_str(), move.c_str(), angle.c_str(), center.c_str())
          .c_str());
  // The shift drops the fraction and rounds down, also below zero: 172032 becomes pixel 10, and -1
  // becomes pixel -1.
  const int32_t startPixel[2] = {working_[0] >> 14, working_[1] >> 14};
  int32_t p1[2], p2[2] = {0, 0};
  MapToUser(site, startPixel, p1);
  if (point) MapToUser(site, point, p2);
  const double dx = double(p2[0]) - p1[0], dy = double(p2[1]) - p1[1];
  // The sign is flipped so that an end with a smaller y gives a positive angle: dx = 10 and dy =
  // -10 read as 45 degrees.
  const double degrees = -std::atan2(dy, dx) * kDegreesPerRadian;
  // The last two numbers count both end pixels: from x = 10 to x = 14 the width is 5.
  services->SetInfo(FormatStatus(IDS_STATUS_LINE_INFO, p1[0], p1[1], p2[0], p2[1], degrees, 0xB0,
                                 Saturate(std::fabs(dx) + 1), Saturate(std::fabs(dy) + 1))
                        .c_str());
  return S_OK;
}

}  // namespace kelv
