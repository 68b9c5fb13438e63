// The host's side of a tool gesture (IToolSite): the rubber-band preview kept as a path,
// the change a tool opens and closes around RenderTool with its undo snapshot, the point
// shown to the user and the site value the pixel tool saves and gives back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/canvas.h"
#include "host/image.h"
#include "server/host_interfaces.h"

namespace kelv::host {

class ToolSite final : public IToolSite {
 public:
  // image: the bitmap the tool's canvas draws on; services: where the tool's paths live.
  // Both must outlive the site.
  ToolSite(Image& image, const CanvasServices& services);
  ToolSite(const ToolSite&) = delete;
  ToolSite& operator=(const ToolSite&) = delete;

  // ---- what the host calls around the tool ----
  // Each tool call (button down, move, button up) is one operation: the preview paths
  // shown within one operation together form the preview, which replaces the previous
  // operation's.
  void BeginOperation() { ++operation_; }
  // A button-down: the bitmap as it is now is what the gesture started from.
  void BeginGesture();
  // A button-up sent with the cancel flag: the preview goes, and whatever the tool drew
  // while dragging is taken back.
  void CancelGesture();
  // After the button-up: the gesture's starting point is forgotten.
  void EndGesture();
  // What the host keeps besides the bitmap while a gesture runs (the paths recorded in
  // path mode): keep is called where the bitmap's starting state is taken (button-down, a
  // commit within the gesture), takeBack where the bitmap goes back to it (PrepareCommit,
  // cancel).
  void SetGestureState(std::function<void()> keep, std::function<void()> takeBack) {
    keep_ = std::move(keep);
    takeBack_ = std::move(takeBack);
  }
  // Takes back the last committed change; false when there is none.
  bool Undo();
  void SetZoom(double zoom) { zoom_ = zoom; }

  // The preview segments (canvas frame) and whether a preview is shown.
  const std::vector<PathSegment>& preview() const { return preview_; }
  bool previewShown() const { return shown_; }
  // A committed change: the canvas rectangle Commit was given, clipped to the bitmap,
  // and the bitmap's pixels there before the change (picture rows of that rectangle,
  // top row first).
  struct UndoStep {
    RECT rect;
    Image before;
  };
  const std::vector<UndoStep>& undoSteps() const { return undo_; }
  bool prepared() const { return prepared_.has_value(); }
  int32_t siteState() const { return state_; }

  // ---- IToolSite ----
  // Copies the path's segments into the preview (see BeginOperation).
  HRESULT STDMETHODCALLTYPE ShowPreview(int32_t* path) override;
  HRESULT STDMETHODCALLTYPE HidePreview() override;
  // The view's zoom factor (1.0 unless set).
  HRESULT STDMETHODCALLTYPE GetZoom(double* out, int32_t zero) override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved3() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved4() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved5() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved6() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved7() override;
  // Closes the change PrepareCommit opened: the rectangle's old pixels become an undo
  // step. E_FAIL without an open change.
  HRESULT STDMETHODCALLTYPE Commit(RECT* changed) override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved9() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved10() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved11() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved12() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved13() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved14() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved15() override;
  // A canvas pixel as the user reads it: picture coordinates, y down from the top row.
  HRESULT STDMETHODCALLTYPE MapPoint(int32_t out[2], const int32_t in[2]) override;
  // Opens a change: the bitmap goes back to how the gesture found it (what the tool drew
  // while dragging was a preview of what RenderTool draws now) and is kept for undo.
  HRESULT STDMETHODCALLTYPE PrepareCommit() override;
  HRESULT STDMETHODCALLTYPE ToolSiteReserved18() override;
  // The site value (1 until set).
  HRESULT STDMETHODCALLTYPE GetSiteState(int32_t* out) override;
  HRESULT STDMETHODCALLTYPE SetSiteState(int32_t value) override;

 private:
  Image& image_;
  const CanvasServices& services_;
  std::vector<PathSegment> preview_;
  bool shown_ = false;
  uint64_t operation_ = 0;
  uint64_t previewOperation_ = 0;
  std::optional<Image> gestureStart_;
  std::optional<Image> prepared_;
  std::vector<UndoStep> undo_;
  double zoom_ = 1.0;
  int32_t state_ = 1;
  std::function<void()> keep_;
  std::function<void()> takeBack_;
};

}  // namespace kelv::host
