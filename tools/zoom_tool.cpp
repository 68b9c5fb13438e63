// The zoom tool.
#include "tools/zoom_tool.h"

#include <cmath>

#include "resources/resource_ids.h"
#include "tools/pick_target.h"
#include "tools/shape_controller.h"

namespace kelv {

// Keeps the prompt and the zoom readout current during a press and passes the release to the
// canvas. Every handler runs the base one first, because ShowZoom tests the button flag and
// ButtonUp reads the end point recorded there.
ZoomTool::ZoomTool(IUnknown* outer, const ToolDescriptor& descriptor) : Tool(outer, descriptor) {}

void ZoomTool::ShowZoom(IBitmapCanvas* canvas, IToolSite* site, const int32_t point[2]) {
  ICanvasServices* services = ServicesOf(canvas);
  if (!services || !site || !point || !buttonDown()) return;
  double zoom = 0;
  if (FAILED(site->GetZoom(&zoom, 0))) return;
  int32_t user[2];
  MapToUser(site, point, user);
  // The factor is passed as a percentage, so 1.5 becomes 150. The format must take three integers:
  // the two mapped coordinates and the percentage.
  services->SetInfo(
      FormatStatus(IDS_STATUS_ZOOM_INFO, user[0], user[1], TruncSaturate(zoom * 100)).c_str());
}

HRESULT ZoomTool::ButtonDown(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                             int32_t point2[2], int32_t flags) {
  Tool::ButtonDown(canvas, site, point, point2, flags);
  UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  ShowZoom(canvas, site, point);
  return S_OK;
}

HRESULT ZoomTool::MouseMove(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                            int32_t point2[2], int32_t flags) {
  Tool::MouseMove(canvas, site, point, point2, flags);
  UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
  ShowZoom(canvas, site, point);
  return S_OK;
}

HRESULT ZoomTool::ButtonUp(IBitmapCanvas* canvas, IToolSite* site, int32_t point[2],
                           int32_t point2[2], int32_t flags) {
  Tool::ButtonUp(canvas, site, point, point2, flags);
  // The base handler has already cleared the button flag, so a cancelled gesture ends cleanly but
  // neither zooms nor rewrites the prompt.
  if (flags & kFlagCancel) return S_OK;
  if (canvas) canvas->ZoomAt(endPoint().pixel, PickTarget(flags), static_cast<uint32_t>(flags));
  return UpdateStatus(ServicesOf(canvas), site, point, point2, flags);
}

HRESULT ZoomTool::Draw(IBitmapCanvas*, int32_t) {
  return S_OK;
}

// Ignores point and flags, so the null site and zero points from CreateOptionPage do no harm.
HRESULT ZoomTool::UpdateStatus(ICanvasServices* services, IToolSite*, const int32_t*,
                               const int32_t*, int32_t) {
  SetHintPrompt(services, IDS_STATUS_ZOOM, &ICanvasServices::GetZoomHint);
  return S_OK;
}

}  // namespace kelv
