// The host's tool site: preview, commits with undo, mapped points, site value.
#include "host/tool_site.h"

#include <algorithm>

#include "host/canvas_frame.h"

namespace kelv::host {

// Keeps references and copies nothing, so drawing changes the caller's own bitmap.
ToolSite::ToolSite(Image& image, const CanvasServices& services)
    : image_(image), services_(services) {}

void ToolSite::BeginGesture() {
  gestureStart_ = image_;
  // Runs after the bitmap is copied, so both kept states belong to the same moment.
  if (keep_) keep_();
}

void ToolSite::CancelGesture() {
  preview_.clear();
  shown_ = false;
  // Restores the gesture's start, or the latest Commit within it, since Commit moves the starting
  // point forward.
  if (gestureStart_) {
    image_ = *gestureStart_;
    if (takeBack_) takeBack_();
  }
  // Drops a change left open by PrepareCommit, so a Commit that follows gets E_FAIL.
  prepared_.reset();
}

void ToolSite::EndGesture() {
  gestureStart_.reset();
}

bool ToolSite::Undo() {
  if (undo_.empty()) return false;
  const UndoStep& step = undo_.back();
  // The step's rectangle counts rows upward while the bitmap stores them downward. In a 100-row
  // bitmap, canvas rows 10 to 29 are picture rows 70 to 89, so restoring starts at row 70.
  const int32_t top = FlipRect(step.rect, image_.height).top;
  for (int32_t row = 0; row < step.before.height; ++row) {
    for (int32_t x = 0; x < step.before.width; ++x) {
      image_.at(step.rect.left + x, top + row) = step.before.at(x, row);
    }
  }
  undo_.pop_back();
  return true;
}

HRESULT ToolSite::ShowPreview(int32_t* path) {
  if (!path) return E_POINTER;
  const std::vector<PathSegment>* segments = services_.Segments(*path);
  if (!segments) return E_INVALIDARG;
  // Two paths shown in one operation add up; the first path of a later operation clears them. An
  // operation that shows nothing leaves the old preview in place.
  if (!shown_ || previewOperation_ != operation_) preview_.clear();
  preview_.insert(preview_.end(), segments->begin(), segments->end());
  previewOperation_ = operation_;
  shown_ = true;
  return S_OK;
}

HRESULT ToolSite::HidePreview() {
  preview_.clear();
  shown_ = false;
  return S_OK;
}

HRESULT ToolSite::GetZoom(double* out, int32_t zero) {
  if (!out) return E_POINTER;
  *out = zoom_;
  return S_OK;
}

HRESULT ToolSite::ToolSiteReserved3() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved4() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved5() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved6() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved7() {
  return E_NOTIMPL;
}

HRESULT ToolSite::Commit(RECT* changed) {
  if (!changed) return E_POINTER;
  if (!prepared_) return E_FAIL;
  // Clipping keeps the pixel loops inside the bitmap. A rectangle wholly outside comes out empty:
  // no undo step is stored, yet the change still closes with S_OK.
  const RECT r{std::max(changed->left, 0), std::max(changed->top, 0),
               std::min(changed->right, image_.width), std::min(changed->bottom, image_.height)};
  if (r.right > r.left && r.bottom > r.top) {
    UndoStep step{r, Image(r.right - r.left, r.bottom - r.top)};
    const int32_t top = FlipRect(r, image_.height).top;
    for (int32_t row = 0; row < step.before.height; ++row) {
      for (int32_t x = 0; x < step.before.width; ++x) {
        // Reads from the copy made by PrepareCommit, because image_ already holds the tool's new
        // drawing.
        step.before.at(x, row) = prepared_->at(r.left + x, top + row);
      }
    }
    undo_.push_back(std::move(step));
  }
  prepared_.reset();
  // A later change in the same gesture starts from what was just committed.
  if (gestureStart_) {
    gestureStart_ = image_;
    if (keep_) keep_();
  }
  return S_OK;
}

HRESULT ToolSite::ToolSiteReserved9() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved10() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved11() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved12() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved13() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved14() {
  return E_NOTIMPL;
}
HRESULT ToolSite::ToolSiteReserved15() {
  return E_NOTIMPL;
}

HRESULT ToolSite::MapPoint(int32_t out[2], const int32_t in[2]) {
  if (!out || !in) return E_POINTER;
  const int32_t x = in[0], y = in[1];
  out[0] = x;
  out[1] = FlipRow(y, image_.height);
  return S_OK;
}

HRESULT ToolSite::PrepareCommit() {
  // Rolling back must come before the copy below, otherwise drag drawing would end up in the undo
  // pixels. Outside a gesture the bitmap is taken as it stands.
  if (gestureStart_) {
    image_ = *gestureStart_;
    if (takeBack_) takeBack_();
  }
  prepared_ = image_;
  return S_OK;
}

HRESULT ToolSite::ToolSiteReserved18() {
  return E_NOTIMPL;
}

HRESULT ToolSite::GetSiteState(int32_t* out) {
  if (!out) return E_POINTER;
  *out = state_;
  return S_OK;
}

HRESULT ToolSite::SetSiteState(int32_t value) {
  state_ = value;
  return S_OK;
}

}  // namespace kelv::host
