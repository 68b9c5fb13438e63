// The closed-shape tool.
#include "tools/closed_shape_tool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "tools/shape_controller.h"

namespace kelv {
namespace {

// Records a freehand gesture as a list of fixed-point points in one byte setting and turns that
// list into closed outlines. Pressing the button starts a new list, moves append to it, and the
// preview path is rebuilt from the whole list after each stored change. Releasing the button has
// the canvas render the tool, and Draw strokes a path built from the same list. The lowest bit of
// x marks the start of a piece, so coordinates are stripped of it before use. The list's spare
// capacity is kept outside the record and must be forgotten whenever the record's memory is
// replaced.
constexpr SettingRow kRows[] = {
    {.index = ClosedShapeTool::kPoints,
     .name = "points",
     .meaning = "the last closed shape: x, y pairs in 18.14 fixed point; odd x starts a piece",
     .type = kSettingBytes,
     .continuous = 0},
};

// The lasso of the preview, fixed point, before centring.
constexpr int32_t kFigure[][2] = {
    {1679361, 3514368}, {1712128, 3530752}, {1777664, 3530752}, {1826816, 3497984},
    {1875968, 3465216}, {1925120, 3432448}, {1974272, 3448832}, {2023424, 3465216},
    {2056192, 3497984}, {2105344, 3514368}, {2170880, 3497984}, {2220032, 3481600},
    {2236416, 3416064}, {2252800, 3350528}, {2220032, 3301376}, {2187264, 3252224},
    {2170880, 3170304}, {2187264, 3104768}, {2187264, 3022848}, {2105344, 2990080},
    {2007040, 2973696}, {1957888, 2990080}, {1875968, 3039232}, {1777664, 3039232},
    {1761280, 3039232}, {1728512, 3039232}, {1688512, 3059232}, {1648512, 3139232},
    {1629592, 3159232}, {1628512, 3239232}, {1628512, 3309232}, {1648512, 3509232},
    {1679361, 3514368}};

}  // namespace

// The count is in points, not in numbers, and fewer than two add nothing. A marked A followed by B
// and C yields the lines AB, BC and CA.
void AddClosedShape(ICanvasServices* services, int32_t& path, const int32_t* points, size_t count) {
  if (count < 2 || !points) return;
  // The first point starts a piece whether or not it is marked.
  int32_t start[2] = {points[0] & ~kSubPathMarker, points[1]};
  int32_t current[2] = {start[0], start[1]};
  for (size_t i = 1; i < count; ++i) {
    const int32_t q[2] = {points[2 * i], points[2 * i + 1]};
    if (q[0] & kSubPathMarker) {
      // Closes the piece before its start is overwritten by the marked point, which itself gets no
      // line from the old piece.
      services->AddLine(&path, current, start);
      start[0] = current[0] = q[0] & ~kSubPathMarker;
      start[1] = current[1] = q[1];
    } else {
      services->AddLine(&path, current, q);
      current[0] = q[0];
      current[1] = q[1];
    }
  }
  // No marker follows the last piece, so it is closed here.
  services->AddLine(&path, current, start);
}

ClosedShapeTool::ClosedShapeTool(IUnknown* outer, const ToolDescriptor& descriptor)
    : Tool(outer, descriptor) {
  DeclareSettings(kRows);
}

size_t ClosedShapeTool::PointCount() const {
  const SettingValue& record = settings_[kPoints];
  if (record.type != kSettingBytes || !record.bytes.data) return 0;
  // A point takes 8 bytes, two 32-bit numbers; an incomplete rest is ignored, so 20 bytes count as
  // 2 points.
  return record.bytes.count / 8;
}

HRESULT ClosedShapeTool::SetSettings(const SettingValue* values, uint32_t count, BOOL updatePage) {
  HRESULT result = Tool::SetSettings(values, count, updatePage);
  // The base may have replaced the list. Comparing addresses would not be enough to notice, since
  // a new block can lie where the old one did, so the capacity is forgotten even after a failure.
  listBuffer_ = nullptr;
  listCapacity_ = 0;
  return result;
}

// Adds one point at the end, growing the block when needed. On false the list is as it was before.
bool ClosedShapeTool::AppendPoint(int32_t x, int32_t y) {
  SettingValue& record = settings_[kPoints];
  if (record.type != kSettingBytes) return false;
  if (record.bytes.data != listBuffer_) {
    // A list the host gave holds just its points.
    listBuffer_ = record.bytes.data;
    listCapacity_ = record.bytes.data ? record.bytes.count : 0;
  }
  // Rounds down to whole points, so the new one overwrites an incomplete rest instead of following
  // it.
  const size_t used = size_t{record.bytes.count} / 8 * 8;
  // The record keeps its length in 32 bits.
  if (used + 8 > UINT32_MAX) return false;
  if (used + 8 > listCapacity_) {
    // Starts at 64 bytes, room for 8 points, and doubles from there: the ninth point needs 72
    // bytes and gets 128. Doubling keeps a long gesture from reallocating at each move.
    const size_t capacity = std::max<size_t>(64, listCapacity_ * 2);
    auto* grown = static_cast<uint8_t*>(std::realloc(record.bytes.data, capacity));
    // A failed realloc leaves the old block in place, and the record still points to it.
    if (!grown) return false;
    record.bytes.data = grown;
    listBuffer_ = grown;
    listCapacity_ = capacity;
  }
  const int32_t p[2] = {x, y};
  // Copied as bytes, so the list needs no particular alignment.
  std::memcpy(record.bytes.data + used, p, 8);
  record.bytes.count = static_cast<uint32_t>(used + 8);
  return true;
}

// Shows the whole list as a temporary path, which is destroyed again once the site has been given
// it.
void ClosedShapeTool::ShowTrack(IBitmapCanvas* canvas, IToolSite* site) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return;
  std::vector<int32_t> points(PointCount() * 2);
  // An empty list may have no data pointer, so the copy is skipped for it.
  if (!points.empty()) std::memcpy(points.data(), settings_[kPoints].bytes.data, points.size() * 4);
  AddClosedShape(services, path, points.data(), points.size() / 2);
  if (site) site->ShowPreview(&path);
  services->DestroyPath(&path);
}

HRESULT ClosedShapeTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                    int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  // The base call above comes first because the start point is read from it here.
  const int32_t* p = startPoint().fixed;
  lastFlags_ = flags;
  // Keeping the marker makes this differ from any x in MouseMove, which is stripped of it, so the
  // first move counts even at the same place.
  lastX_ = p[0] | kSubPathMarker;
  lastY_ = p[1];
  // Pressing with the modifier held starts with the pen lifted, so the first point drawn later
  // begins a new piece.
  pen_ = (static_cast<uint32_t>(flags) & Modifiers().closedShapeNoDraw) == 0;
  SettingValue& record = settings_[kPoints];
  // FreeSetting is given the whole record, so the two fields to be kept are saved first and put
  // back below.
  const bool was = record.type == kSettingBytes;
  const uint16_t continuous = was ? record.continuous : 0;
  const uint16_t enabled = was ? record.enabled : 1;
  FreeSetting(record);
  // The capacity belonged to the freed block and must not be applied to a new one at the same
  // address.
  listBuffer_ = nullptr;
  listCapacity_ = 0;
  record.type = kSettingBytes;
  record.continuous = continuous;
  record.enabled = enabled;
  // The start is stored twice, marked and then unmarked, so a plain click already has the two
  // points AddClosedShape needs. If only the first fits, the list is emptied.
  if (AppendPoint(p[0] | kSubPathMarker, p[1]) && !AppendPoint(p[0] & ~kSubPathMarker, p[1])) {
    FreeSetting(record);  // the initial two points could not be allocated
    record.type = kSettingBytes;
    record.continuous = continuous;
    record.enabled = enabled;
    listBuffer_ = nullptr;
    listCapacity_ = 0;
  }
  ShowTrack(canvas, site);
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ClosedShapeTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                   int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  if (buttonDown()) {
    const int32_t x = currentPoint().fixed[0] & ~kSubPathMarker, y = currentPoint().fixed[1];
    // The flags are compared as well, so pressing or releasing the modifier takes effect without
    // movement, while a repeated event adds no duplicate point.
    if (x != lastX_ || y != lastY_ || flags != lastFlags_) {
      if (static_cast<uint32_t>(flags) & Modifiers().closedShapeNoDraw) {
        // Lifting the pen stores nothing; the break shows up as a marker on the next stored point.
        pen_ = false;
      } else {
        // A point after a lifted pen begins a new piece; one that cannot be stored is
        // dropped and the gesture goes on.
        AppendPoint(pen_ ? x : (x | kSubPathMarker), y);
        pen_ = true;
      }
      lastFlags_ = flags;
      lastX_ = x;
      lastY_ = y;
      ShowTrack(canvas, site);
    }
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ClosedShapeTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                  int32_t point2[2], int32_t flags) {
  // Read before the base handles the release, which may change the button state.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  // A cancelled gesture is not rendered or committed, and the status is not updated.
  if (flags & kFlagCancel) return S_OK;
  if (wasDown && canvas && site) {
    // The preview is hidden and the commit prepared before the canvas renders, and the commit then
    // receives the rectangle that rendering filled in.
    site->HidePreview();
    site->PrepareCommit();
    RECT changed{};
    canvas->RenderTool(&changed);
    site->Commit(&changed);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ClosedShapeTool::Draw(IBitmapCanvas* canvas, int32_t arg) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return E_POINTER;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return E_FAIL;
  std::vector<int32_t> points(PointCount() * 2);
  if (!points.empty()) std::memcpy(points.data(), settings_[kPoints].bytes.data, points.size() * 4);
  AddClosedShape(services, path, points.data(), points.size() / 2);
  // The result is held until the path is destroyed, so a failed stroke does not leak it.
  const HRESULT result = canvas->StrokePath(&path, 1, arg);
  services->DestroyPath(&path);
  return result;
}

HRESULT ClosedShapeTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  // Centred in the preview: the figure spans about 38.1 x 33 pixels from its corner.
  const int64_t ox = (int64_t{size[0]} - 624288) / 2 - 1628512;
  // Subtracting the figure's smallest y moves it to the top edge, and half the free space then
  // centres it. A height of 100 pixels is 1638400, which leaves 548864, or 33.5 pixels, above.
  const int64_t oy = (int64_t{size[1]} - 540672) / 2 - 2973696;
  // Each line joins a point to the one before it. The last point repeats the first, which closes
  // the figure; an odd x is no marker here.
  for (size_t i = 1; i < std::size(kFigure); ++i) {
    // Sums are made in 64 bits and saturated, so an extreme preview size cannot wrap a coordinate.
    const int32_t a[2] = {Saturate64(ox + kFigure[i - 1][0]), Saturate64(oy + kFigure[i - 1][1])};
    const int32_t b[2] = {Saturate64(ox + kFigure[i][0]), Saturate64(oy + kFigure[i][1])};
    services->AddLine(&path, a, b);
  }
  return S_OK;
}

HRESULT ClosedShapeTool::UpdateStatus(ICanvasServices* services, IToolSite* site,
                                      const int32_t point[2], const int32_t*, int32_t) {
  if (!services) return S_OK;
  std::string name;
  if (!ModeName(&name)) {
    // Without a mode name the prompt is blanked, so no earlier text stays behind.
    services->SetPrompt("");
    return S_OK;
  }
  if (!buttonDown()) {
    SetPromptWithHint(services, FormatStatus(IDS_STATUS_CLOSED_SHAPE_UP, name.c_str()));
    return S_OK;
  }
  // While the button is down the prompt names the keys that lift the pen.
  const std::string keys = KeyNames(Modifiers().closedShapeNoDraw);
  services->SetPrompt(
      FormatStatus(IDS_STATUS_CLOSED_SHAPE_DOWN, name.c_str(), keys.c_str()).c_str());
  // Mapping to user coordinates needs the site, so without one only the prompt is set. A null
  // point shows as 0, 0.
  if (!site) return S_OK;
  int32_t user[2] = {0, 0};
  if (point) MapToUser(site, point, user);
  services->SetInfo(FormatStatus(IDS_STATUS_CLOSED_SHAPE_INFO, user[0], user[1]).c_str());
  return S_OK;
}

}  // namespace kelv
