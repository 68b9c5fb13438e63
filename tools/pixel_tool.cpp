// The pixel tool.
#include "tools/pixel_tool.h"

#include <cstdlib>
#include <cstring>

#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {
namespace {

// Records a freehand line as x, y pairs in one byte setting and has it drawn while it grows. A
// press starts the list with two equal points, a move to a new position renders one segment and
// then appends its end, and the release renders the whole list and commits the changed rectangle.
// Draw serves both cases and picks its source by drawingSegment_, so that flag must be set just
// around the render of a single segment. The list stays in the setting after the gesture, so Draw
// can repeat the line from it.
constexpr SettingRow kRows[] = {
    {.index = PixelTool::kPoints,
     .name = "points",
     .meaning = "the last freehand line: x, y pairs in 18.14 fixed point",
     .type = kSettingBytes,
     .continuous = 0},
};

// The preview figure: pixel offsets from its corner; the figure is 46 x 22 pixels.
constexpr int32_t kFigure[][2] = {
    {0, 12},  {0, 12},  {0, 13},  {1, 15},  {4, 18},  {7, 22},  {10, 25}, {11, 26}, {12, 25},
    {14, 22}, {14, 19}, {15, 15}, {15, 12}, {15, 10}, {16, 10}, {18, 10}, {23, 12}, {26, 13},
    {27, 14}, {27, 13}, {27, 11}, {27, 8},  {27, 7},  {28, 7},  {30, 7},  {34, 9},  {36, 9},
    {37, 9},  {38, 6},  {40, 3},  {42, 1},  {44, 0},  {46, 0}};
constexpr int64_t kFigureWidth = 753664;   // 46 pixels
constexpr int64_t kFigureHeight = 360448;  // 22 pixels

// Clamps where a plain cast could wrap, so a coordinate beyond 32 bits stays on its own side of
// the preview.
int32_t Saturate(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

}  // namespace

PixelTool::PixelTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {
  DeclareSettings(kRows);
}

// Bytes after the last whole pair are not counted: 20 bytes give 2 points. PointAt checks nothing
// itself, so its index must be below this count.
size_t PixelTool::PointCount() const {
  const SettingValue& record = settings_[kPoints];
  if (record.type != kSettingBytes || !record.bytes.data) return 0;
  return record.bytes.count / 8;
}

void PixelTool::PointAt(size_t i, int32_t out[2]) const {
  std::memcpy(out, settings_[kPoints].bytes.data + i * 8, 8);
}

void PixelTool::SetPoints(const int32_t a[2], const int32_t b[2]) {
  SettingValue& record = settings_[kPoints];
  // Both flags are read before FreeSetting and written back after it, so a new line keeps them; a
  // record of another type starts with 0 and 1.
  const uint16_t continuous = record.type == kSettingBytes ? record.continuous : 0;
  const uint16_t enabled = record.type == kSettingBytes ? record.enabled : 1;
  FreeSetting(record);
  listBuffer_ = nullptr;
  listCapacity_ = 0;
  record.type = kSettingBytes;
  record.continuous = continuous;
  record.enabled = enabled;
  AppendPoint(a);
  AppendPoint(b);
}

HRESULT PixelTool::SetSettings(const SettingValue* values, uint32_t count, BOOL updatePage) {
  HRESULT result = Tool::SetSettings(values, count, updatePage);
  // The base call may have put another buffer in the record, perhaps at the old address, where the
  // pointer test in AppendPoint would miss it. Forgetting the buffer, whatever the result, makes
  // the next append take its capacity from the record's byte count.
  listBuffer_ = nullptr;
  listCapacity_ = 0;
  return result;
}

bool PixelTool::AppendPoint(const int32_t p[2]) {
  SettingValue& record = settings_[kPoints];
  if (record.type != kSettingBytes) return false;
  if (record.bytes.data != listBuffer_) {
    listBuffer_ = record.bytes.data;
    listCapacity_ = record.bytes.data ? record.bytes.count : 0;
  }
  // Rounded down to whole points, so a new point overwrites a partial pair: with 20 bytes it goes
  // to offset 16 and the count becomes 24.
  const size_t used = size_t{record.bytes.count} / 8 * 8;
  if (used + 8 > UINT32_MAX) return false;
  if (used + 8 > listCapacity_) {
    // Doubling keeps reallocations few on a long line: 64 bytes hold 8 points and the ninth takes
    // 128. When realloc fails the old block stays valid and the record still describes it.
    const size_t capacity = std::max<size_t>(64, listCapacity_ * 2);
    auto* grown = static_cast<uint8_t*>(std::realloc(record.bytes.data, capacity));
    if (!grown) return false;
    record.bytes.data = grown;
    listBuffer_ = grown;
    listCapacity_ = capacity;
  }
  std::memcpy(record.bytes.data + used, p, 8);
  record.bytes.count = static_cast<uint32_t>(used + 8);
  return true;
}

HRESULT PixelTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                              int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  last_[0] = startPoint().fixed[0];
  last_[1] = startPoint().fixed[1];
  // Two equal points, not one, because Draw strokes nothing below a count of 2; a click without a
  // move leaves a zero-length line.
  SetPoints(last_, last_);
  RECT changed{};
  if (canvas) canvas->RenderTool(&changed);  // a dot
  if (site) {
    // The site state is 0 during the gesture; ButtonUp puts the saved value back just before it
    // commits.
    site->GetSiteState(&savedSiteState_);
    site->SetSiteState(0);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PixelTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  const int32_t* p = currentPoint().fixed;
  // A move that reports the same position adds no point and renders nothing.
  if (buttonDown() && (p[0] != last_[0] || p[1] != last_[1])) {
    // The new segment is drawn at once; the list then takes the point.
    segment_[0] = last_[0], segment_[1] = last_[1], segment_[2] = p[0], segment_[3] = p[1];
    drawingSegment_ = true;
    RECT changed{};
    if (canvas) canvas->RenderTool(&changed);
    drawingSegment_ = false;
    AppendPoint(p);
    last_[0] = p[0], last_[1] = p[1];
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PixelTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  // Read before the base call, which may clear it; a release without a press commits nothing.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  if (flags & kFlagCancel) return S_OK;  // nothing committed; the site value stays 0
  if (wasDown && canvas && site) {
    site->PrepareCommit();
    // drawingSegment_ is false here, so Draw takes the full list as one path, and the rectangle of
    // this render is the one committed.
    RECT changed{};
    canvas->RenderTool(&changed);
    site->SetSiteState(savedSiteState_);
    site->Commit(&changed);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT PixelTool::Draw(IBitmapCanvas* canvas, int32_t arg) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return E_POINTER;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return E_FAIL;
  size_t count;
  if (drawingSegment_) {
    services->AddLine(&path, segment_, segment_ + 2);
    count = 2;
  } else {
    count = PointCount();
    int32_t a[2], b[2];
    // Each point is joined to the one before it, so n points give n - 1 lines and an empty list
    // gives none.
    for (size_t i = 1; i < count; ++i) {
      PointAt(i - 1, a);
      PointAt(i, b);
      services->AddLine(&path, a, b);
    }
  }
  HRESULT result = S_OK;
  // Too few points count as success without a stroke; the path is destroyed whether or not the
  // stroke succeeds.
  if (count >= 2) result = canvas->StrokePath(&path, 2, arg);
  services->DestroyPath(&path);
  return result;
}

HRESULT PixelTool::DrawPreview(ICanvasServices* services, int32_t path, int32_t size[2]) {
  if (!services || !size) return E_POINTER;
  // Centres the figure: a preview 66 pixels wide leaves (66 - 46) / 2 = 10 pixels on the left. A
  // smaller preview makes the offset negative, and the figure overhangs both sides.
  const int64_t left = (int64_t{size[0]} - kFigureWidth) / 2;
  const int64_t top = (int64_t{size[1]} - kFigureHeight) / 2;
  for (size_t i = 1; i < std::size(kFigure); ++i) {
    const int32_t a[2] = {Saturate(left + 16384 * kFigure[i - 1][0]),
                          Saturate(top + 16384 * kFigure[i - 1][1])};
    const int32_t b[2] = {Saturate(left + 16384 * kFigure[i][0]),
                          Saturate(top + 16384 * kFigure[i][1])};
    services->AddLine(&path, a, b);
  }
  return S_OK;
}

HRESULT PixelTool::UpdateStatus(ICanvasServices* services, IToolSite* site, const int32_t point[2],
                                const int32_t*, int32_t) {
  if (!services) return S_OK;
  std::string name;
  if (!ModeName(&name)) {
    services->SetPrompt("");
    return S_OK;
  }
  if (!buttonDown()) {
    SetPromptWithHint(services, FormatStatus(IDS_STATUS_PIXEL_UP, name.c_str()));
    return S_OK;
  }
  const std::string keys = KeyNames(Modifiers().pencilNoDraw);
  services->SetPrompt(FormatStatus(IDS_STATUS_PIXEL_DOWN, name.c_str(), keys.c_str()).c_str());
  int32_t user[2] = {0, 0};
  if (point) MapToUser(site, point, user);
  services->SetInfo(FormatStatus(IDS_STATUS_PIXEL_INFO, user[0], user[1]).c_str());
  return S_OK;
}

}  // namespace kelv
