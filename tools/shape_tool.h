// The tools built on the shape drag controller (rectangle, ellipse, polygon): the
// gesture of slots 15 to 17, Draw, the status texts, and the page they push the shape's
// settings into. A member adds its outline, its preview figure and its extra settings.
#pragma once

#include "tools/shape_controller.h"
#include "tools/tool.h"
#include "ui/option_page.h"

namespace kelv {

// Records 0 to 4 of every shape tool.
enum ShapeSetting : uint32_t {
  kShapeWidth = 0,
  kShapeHeight = 1,
  kShapeCenterX = 2,
  kShapeCenterY = 3,
  kShapeRotation = 4,
};

// The row of a fixed-point shape record (width, height, centre).
constexpr SettingRow ShapeCoordinateRow(uint32_t index, const char* name, const char* meaning,
                                        double value) {
  return SettingRow{.index = index,
                    .name = name,
                    .meaning = meaning,
                    .type = kSettingInteger,
                    .value = value,
                    .minimum = -65536000,
                    .maximum = 65536000,
                    .continuous = 1,
                    .flags = kRowStartsEmpty,
                    .unit = "px",
                    .shownScale = 1.0 / 16384.0,
                    .shownDecimals = 2};
}

// The rotation record, shown in the numeric field over placeholder fieldId.
constexpr SettingRow ShapeRotationRow(int32_t fieldId) {
  return SettingRow{.index = kShapeRotation,
                    .name = "rotation",
                    .meaning = "rotation of the next shape; positive turns x toward +y",
                    .type = kSettingReal,
                    .value = 0.0,
                    .minimum = 0.0,
                    .maximum = 360.0,
                    .continuous = 1,
                    .flags = kRowStartsEmpty | kRowStoredByControl,
                    .low = -360.0,
                    .high = 360.0,
                    .unit = "degrees",
                    .shownDecimals = 1,
                    .control = Field(fieldId, 1, 1.0, 10.0)};
}

#define KELV_SHAPE_ROWS(rotationField)                                                             \
  ShapeCoordinateRow(kShapeWidth, "width", "signed width of the last shape, fixed point", 819200), \
      ShapeCoordinateRow(kShapeHeight, "height", "signed height of the last shape, fixed point",   \
                         -819200),                                                                 \
      ShapeCoordinateRow(kShapeCenterX, "center-x", "centre of the last shape, x", 0),             \
      ShapeCoordinateRow(kShapeCenterY, "center-y", "centre of the last shape, y", 0),             \
      ShapeRotationRow(rotationField)

// Gives every empty shape record its default: records 0 to 2 with both flags set, record
// 3 with continuous 0, the rotation as 0.0 in 0..360.
void FillShapeDefaults(SettingValue* settings);

// The page of a shape tool: reading it fills the empty shape records first; the tool
// pushes its settings into it without the page telling the site.
class ShapePage : public OptionPage {
 public:
  ShapePage(const PageRequest& request, const PageControls& controls = {});
  // Loads the controls from values without calling SettingsChanged.
  HRESULT LoadQuietly(const SettingValue* values);

 protected:
  // A page made for a tool that has drawn already shows the tool's values, so that
  // reading the page gives them back.
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;

 private:
  const SettingValue* own_;  // the plug-in's array
};

class ShapeTool : public Tool {
 public:
  ShapeTool(IUnknown* outer, const ToolDescriptor& descriptor);

  HRESULT STDMETHODCALLTYPE UpdateStatus(ICanvasServices* services, IToolSite* site,
                                         const int32_t point[2], const int32_t point2[2],
                                         int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                       int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                     int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                      int32_t point2[2], int32_t flags) override;
  HRESULT STDMETHODCALLTYPE Draw(IBitmapCanvas* canvas, int32_t arg) override;

  // The five shape settings as the rows read them (held to their ranges).
  ShapeGeometry Geometry() const;
  const ShapeController& controller() const { return controller_; }

 protected:
  // Adds the shape's outline for g to path.
  virtual void BuildOutline(ICanvasServices* services, const ShapeGeometry& g, int32_t path) = 0;
  // Writes the settings into the page, if there is one, without it telling the site.
  void PushSettings();
  OptionPage* NewOptionPage(IOptionPageSite* site) override;

 private:
  static ShapeKeys Keys();
  void StoreGeometry(const ShapeGeometry& g, const ShapeController::StepResult& step);
  // Drag step at (x, y), the outline shown as the rubber band.
  void StepAndShow(IBitmapCanvas* canvas, IToolSite* site, int32_t x, int32_t y, uint32_t f);

  ShapeController controller_;
  SettingValue downRotation_ = {};  // the rotation record at the button-down
};

}  // namespace kelv
