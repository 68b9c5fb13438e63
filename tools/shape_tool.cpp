// The shape tools' gesture.
#include "tools/shape_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {
namespace {

// Runs the press, drag and release of a shape tool, with the setting records as the shape's only
// store between events. Each event reads them through Geometry, lets the controller's Step change
// that copy, writes it back with StoreGeometry and pushes the records into the page. ButtonDown
// seeds the controller and records, MouseMove repeats the step with a preview, and ButtonUp takes
// a last step and asks the canvas to render. Preview and Draw both get their path from
// BuildOutline, so they share one geometry.
constexpr int32_t kCoordinateLimit = 65536000;  // 4000 pixels

}  // namespace

void FillShapeDefaults(SettingValue* settings) {
  static constexpr int32_t kDefaults[] = {819200, -819200, 0, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    if (settings[i].type != kSettingEmpty) continue;
    SetIntegerSetting(settings[i], kDefaults[i], -kCoordinateLimit, kCoordinateLimit,
                      i == kShapeCenterY ? 0 : 1, true);
  }
  if (settings[kShapeRotation].type == kSettingEmpty) {
    SetRealSetting(settings[kShapeRotation], 0.0, 0.0, 360.0, 1, true);
  }
}

// --- the page ---------------------------------------------------------------------------

ShapePage::ShapePage(const PageRequest& request, const PageControls& controls)
    : OptionPage(request, controls), own_(request.settings) {}

void ShapePage::AttachHostControls() {
  if (own_) LoadControls(own_);  // records of another type leave the initial values
}

HRESULT ShapePage::LoadQuietly(const SettingValue* values) {
  if (!values) return E_POINTER;
  HRESULT result;
  {
    // The inner block ends the loading scope before the labels are refreshed, which happens even
    // when loading failed.
    LoadingScope scope(*this);
    result = LoadControls(values);
  }
  UpdateLabels();
  return result;
}

HRESULT ShapePage::StoreControls(SettingValue* values) {
  // Filling writes records 0 to 4, so an array too short to hold the rotation is left alone.
  if (settingCount_ > kShapeRotation) FillShapeDefaults(values);
  return OptionPage::StoreControls(values);
}

// --- the tool ---------------------------------------------------------------------------

ShapeTool::ShapeTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {}

ShapeKeys ShapeTool::Keys() {
  const ToolModifiers m = Modifiers();
  return ShapeKeys{m.shapeMove, m.shapeRotate, m.shapeCenter};
}

ShapeGeometry ShapeTool::Geometry() const {
  ShapeGeometry g;
  // A row that is not met leaves the default member value of ShapeGeometry in place.
  for (const SettingRow& row : rows_) {
    switch (row.index) {
      case kShapeWidth:
        g.width = Integer(row);
        break;
      case kShapeHeight:
        g.height = Integer(row);
        break;
      case kShapeCenterX:
        g.centerX = Integer(row);
        break;
      case kShapeCenterY:
        g.centerY = Integer(row);
        break;
      case kShapeRotation:
        g.rotation = Real(row);
        break;
      default:
        break;
    }
  }
  return g;
}

void ShapeTool::StoreGeometry(const ShapeGeometry& g, const ShapeController::StepResult& step) {
  auto store = [this](uint32_t index, int32_t value) {
    SettingValue& record = settings_[index];
    const bool was = record.type == kSettingInteger;
    // Step saturates only at 32 bits, so the tighter limit is applied here: 70000000 is stored as
    // 65536000. A record that is already an integer keeps its own continuous and enabled flags.
    SetIntegerSetting(record, std::clamp(value, -kCoordinateLimit, kCoordinateLimit),
                      -kCoordinateLimit, kCoordinateLimit, was ? record.continuous : uint16_t{1},
                      was ? (record.enabled & 1) : true);
  };
  store(kShapeWidth, g.width);
  store(kShapeHeight, g.height);
  // Rotate and centre drags hold the centre fixed, so its records are left untouched for them.
  if (step.centerChanged) {
    store(kShapeCenterX, g.centerX);
    store(kShapeCenterY, g.centerY);
  }
  if (step.rotated) {
    SettingValue& record = settings_[kShapeRotation];
    const bool was = record.type == kSettingReal;
    SetRealSetting(record, g.rotation, -360.0, 360.0, was ? record.continuous : uint16_t{1},
                   was ? (record.enabled & 1) : true);
  }
}

void ShapeTool::PushSettings() {
  // The cast is valid only while NewOptionPage creates a ShapePage or a class derived from it; an
  // override has to keep to that.
  if (auto* page = static_cast<ShapePage*>(page_)) page->LoadQuietly(settings_);
}

OptionPage* ShapeTool::NewOptionPage(IOptionPageSite* site) {
  return new (std::nothrow) ShapePage(PageRequestFor(site));
}

void ShapeTool::StepAndShow(IBitmapCanvas* canvas, IToolSite* site, int32_t x, int32_t y,
                            uint32_t f) {
  ShapeGeometry g = Geometry();
  // StoreGeometry takes g by reference and so sees what Step wrote, whatever the order in which
  // the arguments are evaluated. Passing it by value would break this.
  StoreGeometry(g, controller_.Step(g, x, y, f, Keys()));
  PushSettings();
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return;
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return;
  // The geometry is read again instead of using g, so the preview shows the limited values that
  // were stored.
  BuildOutline(services, Geometry(), path);
  if (site) site->ShowPreview(&path);
  services->DestroyPath(&path);
}

HRESULT ShapeTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                              int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  const ShapeKeys keys = Keys();
  const bool selection = Mode() == kModeSelection;
  const int32_t* p = startPoint().fixed;
  const uint32_t f = static_cast<uint32_t>(flags);
  // Begin needs the unfiltered flags, because in selection mode they become the latch that Filter
  // checks below.
  controller_.Begin(p[0], p[1], f, selection, keys);
  // Defaults go in before the rotation is saved, so that the release has a real value to restore
  // even after the first press.
  FillShapeDefaults(settings_);
  FreeSetting(downRotation_);
  CopySetting(downRotation_, settings_[kShapeRotation]);
  if (!selection && HoldsKeys(f, keys.rotate)) {
    // A rotating drag from a one-pixel shape at the click point.
    ShapeGeometry g = Geometry();
    g.width = g.height = 16384;
    g.centerX = p[0];
    g.centerY = p[1];
    StoreGeometry(g, ShapeController::StepResult{true, false});
    // Begin has already noted the held keys as previous flags, so Step would not see the rotate
    // key as new and would scale an old snapshot.
    controller_.TakeRotateSnapshot(Geometry());
  }
  if (!selection && HoldsKeys(f, keys.center)) {
    ShapeGeometry g = Geometry();
    // The centre branch of Step measures from this point and leaves it fixed, so the size starts
    // at 0 and grows by twice the cursor's offset.
    g.centerX = p[0];
    g.centerY = p[1];
    StoreGeometry(g, ShapeController::StepResult{true, false});
  }
  uint32_t filtered = controller_.Filter(f, keys);
  // Clears the same bit, under the same condition, as Begin does in its stored flags.
  if (keys.rotate != 0 || keys.center != 0) filtered &= ~1u;
  StepAndShow(canvas, site, p[0], p[1], filtered);
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ShapeTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  if (buttonDown()) {
    const uint32_t filtered = controller_.Filter(static_cast<uint32_t>(flags), Keys());
    const int32_t* p = currentPoint().fixed;
    StepAndShow(canvas, site, p[0], p[1], filtered);
    // Must follow the step: Step compares with the preceding event's flags to notice a newly
    // pressed rotate key.
    controller_.SetPreviousFlags(filtered);
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ShapeTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  // Sampled before the base handler runs, so the test below does not depend on what that handler
  // does to the state.
  const bool wasDown = buttonDown();
  Tool::ButtonUp(canvas, site, point, point2, flags);
  if (!wasDown) return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  uint32_t f = static_cast<uint32_t>(flags);
  // A cancelled release skips the last step and the render. The size and centre records keep what
  // the last drag step stored; only the rotation goes back.
  if (!(f & kFlagCancel)) {
    if (site) site->HidePreview();
    f = controller_.Filter(f, Keys());
    ShapeGeometry g = Geometry();
    const int32_t* p = endPoint().fixed;
    StoreGeometry(g, controller_.Step(g, p[0], p[1], f, Keys()));
    PushSettings();
    if (canvas && site) {
      site->PrepareCommit();
      RECT changed{};
      canvas->RenderTool(&changed);
      site->Commit(&changed);
    }
  }
  // A rotating drag changes the drawn object, not the rotation offered for the next one.
  if (downRotation_.type != kSettingEmpty) CopySetting(settings_[kShapeRotation], downRotation_);
  PushSettings();
  controller_.SetPreviousFlags(f);
  if (flags & kFlagCancel) return S_OK;
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ShapeTool::Draw(IBitmapCanvas* canvas, int32_t arg) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services) return E_POINTER;
  const ShapeGeometry g = Geometry();
  int32_t path = 0;
  if (FAILED(services->CreatePath(&path))) return E_FAIL;
  BuildOutline(services, g, path);
  // The result is held until the path is destroyed, so a failed stroke does not leak it.
  const HRESULT result = canvas->StrokePath(&path, 1, arg);
  services->DestroyPath(&path);
  return result;
}

HRESULT ShapeTool::UpdateStatus(ICanvasServices* services, IToolSite* site, const int32_t point[2],
                                const int32_t*, int32_t) {
  if (!services) return S_OK;
  std::string name;
  if (!ModeName(&name)) {
    services->SetPrompt("");
    return S_OK;
  }
  const ShapeKeys keys = Keys();
  const std::string move = KeyNames(keys.move);
  if (!buttonDown()) {
    SetPromptWithHint(services, FormatStatus(IDS_STATUS_SHAPE_UP, name.c_str(), move.c_str()));
    return S_OK;
  }
  const std::string rotate = KeyNames(keys.rotate), center = KeyNames(keys.center);
  services->SetPrompt(FormatStatus(IDS_STATUS_SHAPE_DOWN, name.c_str(), move.c_str(),
                                   rotate.c_str(), center.c_str())
                          .c_str());
  if (!site) return S_OK;
  // The shift rounds down, so -1 falls in pixel -1 and not in pixel 0.
  const int32_t anchorPixel[2] = {controller_.anchor()[0] >> 14, controller_.anchor()[1] >> 14};
  int32_t p1[2], p2[2] = {0, 0};
  MapToUser(site, anchorPixel, p1);
  if (point) MapToUser(site, point, p2);
  const ShapeGeometry g = Geometry();
  // Counts pixels inclusively: 819200 and -819200 both give 51. The added 1 also keeps the height
  // above zero for the ratio below.
  const int32_t w = static_cast<int32_t>(std::llabs(int64_t{g.width >> 14}) + 1);
  const int32_t h = static_cast<int32_t>(std::llabs(int64_t{g.height >> 14}) + 1);
  services->SetInfo(FormatStatus(IDS_STATUS_SHAPE_INFO, p1[0], p1[1], p2[0], p2[1], g.rotation,
                                 0xB0, w, h, double(w) / h)
                        .c_str());
  return S_OK;
}

}  // namespace kelv
