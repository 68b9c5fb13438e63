// The eye dropper.
#include "tools/eye_dropper_tool.h"

#include "resources/resource_ids.h"
#include "tools/pick_target.h"

namespace kelv {
namespace {

// The tool never writes them; the page creates them.
constexpr SettingRow PointRow(uint32_t index, const char* name) {
  return SettingRow{.index = index,
                    .name = name,
                    .meaning = "kept for the host; the tool does not write it",
                    .type = kSettingInteger,
                    .value = 0,
                    .minimum = -4000,
                    .maximum = 4000,
                    .continuous = 0,
                    .flags = kRowStartsEmpty};
}

constexpr SettingRow kRows[] = {PointRow(EyeDropperTool::kX, "x"),
                                PointRow(EyeDropperTool::kY, "y")};

// The pixel at point; false when the canvas cannot give it.
bool ReadPixel(IBitmapCanvas* canvas, const int32_t point[2], Pixel64* out) {
  if (!canvas || !point) return false;
  // The box is half-open and one pixel in size: point (7, 3) asks for (7, 3)-(8, 4), so out needs
  // room for a single Pixel64.
  PixelRequest request{point[0], point[1], point[0] + 1, point[1] + 1, kPixelFormat64, out};
  return SUCCEEDED(canvas->GetPixels(&request));
}

}  // namespace

EyeDropperTool::EyeDropperTool(IUnknown* outer, const ToolDescriptor& descriptor)
    : Tool(outer, descriptor) {
  DeclareSettings(kRows);
}

void EyeDropperTool::ShowSample(IBitmapCanvas* canvas, IToolSite* site, const int32_t point[2]) {
  ICanvasServices* services = ServicesOf(canvas);
  // Moves with the button up end here, so the info text changes only during a press.
  if (!services || !buttonDown()) return;
  Pixel64 colour{};
  if (!ReadPixel(canvas, point, &colour)) return;  // no colour, no info
  char text[260] = {};
  services->FormatColour(text, sizeof(text), colour);
  // Ends the text inside the buffer even if the formatter filled it to the last byte.
  text[sizeof(text) - 1] = 0;
  int32_t user[2];
  MapToUser(site, point, user);
  services->SetInfo(FormatStatus(IDS_STATUS_EYE_DROPPER_INFO, user[0], user[1], text).c_str());
}

HRESULT EyeDropperTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                   int32_t point2[2], int32_t flags) {
  // The base class goes first because ShowSample depends on buttonDown().
  Tool::ButtonDown(canvas, site, point, point2, flags);
  UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  ShowSample(canvas, site, point);
  return S_OK;
}

HRESULT EyeDropperTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                  int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  ShowSample(canvas, site, point);
  return S_OK;
}

HRESULT EyeDropperTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                                 int32_t point2[2], int32_t flags) {
  Tool::ButtonUp(canvas, site, point, point2, flags);
  // The base class has already handled the release by now, so a cancelled gesture ends without
  // handing over a colour.
  if (flags & kFlagCancel) return S_OK;
  Pixel64 colour{};
  // The pixel is read afresh at the release point, not taken from the last sample shown. If the
  // read fails, no colour is passed on, but the prompt is still refreshed below.
  if (ReadPixel(canvas, point, &colour)) {
    canvas->PickColour(&colour, PickTarget(flags), static_cast<uint32_t>(flags));
  }
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

// Picking a colour changes no pixels, so there is nothing to render and the call simply succeeds.
HRESULT EyeDropperTool::Draw(IBitmapCanvas*, int32_t) {
  return S_OK;
}

HRESULT EyeDropperTool::UpdateStatus(ICanvasServices* services, IToolSite*, const int32_t*,
                                     const int32_t*, int32_t) {
  SetHintPrompt(services, IDS_STATUS_EYE_DROPPER, &ICanvasServices::GetPickHint);
  return S_OK;
}

}  // namespace kelv
