// The host's bitmap canvas (IBitmapCanvas) over host images, with its shared services
// part (ICanvasServices: colour conversion, paths, status texts), and the rules by which
// the buffers plug-ins hand back are merged into the bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/image.h"
#include "host/selection.h"
#include "host/services_layout.h"
#include "server/host_interfaces.h"

namespace kelv::host {

// ---- merging handed-back buffers ------------------------------------------------------
//
// S is the bitmap pixel, B the buffer pixel, m the selection coverage of the pixel
// (0..65535; 65535 everywhere without a selection). Channels are straight (not
// premultiplied) 16-bit values. For codes 1000 to 1004 a pixel with m = 0 is never
// changed: a color filter works inside the selection only. Otherwise:
//
//   1000  B, all four channels: the filter has already weighted its effect by m.
//   1001  B's colour, S's alpha (the bitmap keeps its transparency).
//   1002  paint: B's colour laid over S with opacity x = B.alpha (which already holds
//         m times the paint alpha), by PaintOver below.
//   1003  filtered colour blended by w = B.alpha (m, possibly scaled by the filter's
//         strength): colour = (B * w + S * (65535 - w) + 32767) / 65535, alpha = S's.
//   1004  B's colour already holds the paint laid over S at full coverage, and B.alpha
//         is x = m times the paint alpha; the result is that full-coverage pixel blended
//         with S by m (in premultiplied terms): alpha = x + b - x * b / 65535 with
//         b = S.alpha (the documented union alpha when m = 65535), and S keeps the colour
//         share b * (65535 - m) of it.
//   1015  a drop shadow on the record's own rectangle, wherever it falls (it is the
//         region's rectangle moved by the shadow's offset, partly outside the region
//         and even outside the bitmap): B's colour laid over S with opacity B.alpha,
//         coverage not consulted. The filter has already hidden the shadow where the
//         selection covers the pixel (alpha 0 where it covers fully, scaled down where
//         it covers partly), so the selected content stays in front of its shadow and
//         the shadow lies over everything else: under the selection, not under the
//         whole bitmap, which on an opaque picture would hide it altogether.
//
// So a filter applied with full coverage gives exactly its documented pixels (1002: the
// paint colour, opaque when x = 65535; 1003: B's colour; 1004: B's colour with the union
// alpha), and partial coverage blends between the bitmap and that result.

// Lays colour over bottom with opacity x (0..65535); bottom's colour keeps the weight
// bottom.alpha * sourceShare (scaled by 65535^2) of the result, the colour the rest.
// With sourceShare = 65535 - x this is the ordinary straight-alpha "over".
Pixel64 PaintOver(Pixel64 bottom, Pixel64 colour, uint32_t x, uint32_t sourceShare);

// The merge of one pixel for codes 1000 to 1004 and 1015 (above); false for another code.
bool MergePixel(int32_t code, const Pixel64& bitmap, const Pixel64& buffer, uint16_t coverage,
                Pixel64& out);

// True for the codes PutPixels accepts.
bool IsResultCode(int32_t code);

// ---- the services part -----------------------------------------------------------------

// One straight segment of a path, 18.14 fixed-point positions.
struct PathSegment {
  int32_t p0[2];
  int32_t p1[2];
};

// Paths as lists of straight segments (cubic Béziers are flattened when they are added),
// the two status texts and the host's colour texts.
class CanvasServices : public ICanvasServices {
 public:
  CanvasServices() = default;
  CanvasServices(const CanvasServices&) = delete;
  CanvasServices& operator=(const CanvasServices&) = delete;

  // The segments of a path, or null for an unknown handle.
  const std::vector<PathSegment>* Segments(int32_t path) const;
  size_t PathCount() const { return paths_.size(); }
  const std::string& prompt() const { return prompt_; }
  const std::string& info() const { return info_; }

  HRESULT STDMETHODCALLTYPE ServicesReserved0() override;
  // The host's colour model: source is lightness, saturation, hue, alpha, 0..65535 each.
  // Hue counts 65536 steps to the turn from red at 0 (yellow a sixth of the way round,
  // then green, cyan at 32768, blue, magenta); saturation 0 is the grey of the lightness;
  // lightness 0 is black and 65535 white whatever the hue. The colour is the usual
  // lightness-saturation-hue one computed in double precision, each channel rounded to
  // the nearest 16-bit value; alpha is passed through. E_POINTER for a null argument.
  HRESULT STDMETHODCALLTYPE ConvertColor(Pixel64* out, const uint16_t source[4]) override;
  HRESULT STDMETHODCALLTYPE CreatePath(int32_t* path) override;
  HRESULT STDMETHODCALLTYPE DestroyPath(int32_t* path) override;
  HRESULT STDMETHODCALLTYPE ServicesReserved4() override;
  HRESULT STDMETHODCALLTYPE AddLine(int32_t* path, const int32_t p0[2],
                                    const int32_t p1[2]) override;
  HRESULT STDMETHODCALLTYPE AddBezier(int32_t* path, const int32_t p0[2], const int32_t c1[2],
                                      const int32_t c2[2], const int32_t p3[2]) override;
  HRESULT STDMETHODCALLTYPE TranslatePath(int32_t* path, const int32_t delta[2]) override;
  // 0 while a segment is delivered (and *index advanced), 1 after the last one.
  HRESULT STDMETHODCALLTYPE GetSegment(int32_t path, int32_t* index, int32_t p0[2],
                                       int32_t p1[2]) override;
  HRESULT STDMETHODCALLTYPE GetSegmentCount(int32_t path, int32_t* count) override;
  HRESULT STDMETHODCALLTYPE SetPrompt(const char* text) override;
  HRESULT STDMETHODCALLTYPE SetInfo(const char* text) override;
  // "R:r G:g B:b A:a" with 8-bit values.
  HRESULT STDMETHODCALLTYPE FormatColour(char* buffer, int32_t size, Pixel64 colour) override;
  HRESULT STDMETHODCALLTYPE GetPickHint(char* buffer, int32_t size) override;
  HRESULT STDMETHODCALLTYPE GetZoomHint(char* buffer, int32_t size) override;
  HRESULT STDMETHODCALLTYPE GetSelectionHint(char* buffer, int32_t size) override;

  // How far, in pixels, AddBezier's segments may stray from the curve, and the most
  // segments one curve becomes (enough for that tolerance up to about 10^5 pixels).
  static constexpr double kBezierTolerance = 0.1;
  static constexpr int kMaxBezierPieces = 1024;

 private:
  std::vector<PathSegment>* Find(const int32_t* path);
  std::map<int32_t, std::vector<PathSegment>> paths_;
  int32_t nextPath_ = 1;
  std::string prompt_;
  std::string info_;
};

// ---- the canvas --------------------------------------------------------------------------

// The rows GetPixels reads, for a host that keeps the picture as it was somewhere other
// than one whole image (the apply driver works through a picture in bands and keeps only
// the original rows a band's regions still read).
class SourceRows {
 public:
  // Picture row y (0 <= y < the source's height), the source's width of pixels.
  virtual const Pixel64* Row(int32_t y) const = 0;

 protected:
  ~SourceRows() = default;
};

// The host colours a plug-in may ask for.
struct CanvasColors {
  Pixel64 paint{0, 0, 0, 65535};                  // opaque black
  Pixel64 alternate{65535, 65535, 65535, 65535};  // opaque white
  Pixel64 replace{0, 0, 0, 0};                    // transparent
};

// IBitmapCanvas over two images of one size: plug-ins read `source` and their
// hand-backs are merged into `target` (which may be the same image). Reading a work
// area from an untouched source lets a filter's regions be processed in any order, each
// seeing the original pixels around it. Both images (and the selection) must outlive the
// canvas. One canvas serves one thread. Every operation a plug-in calls speaks the canvas
// frame (host/canvas_frame.h: y up, y = 0 the bottom row); the helpers below that take
// (x, y) use picture rows.
class Canvas final : public WithServices<IBitmapCanvas> {
 public:
  Canvas(const Image& source, Image& target);
  explicit Canvas(Image& image) : Canvas(image, image) {}

  // The selection plug-ins see and the coverage hand-backs are restricted by; null (the
  // default) means none: GetSelection gives null and every pixel has coverage 65535.
  void SetSelection(Selection* selection) { selection_ = selection; }
  // Where GetPixels reads the source's rows; null (the default) reads the source image.
  // The rows must outlive the canvas and have the source image's size.
  void SetSourceRows(const SourceRows* rows) { rows_ = rows; }
  void SetColors(const CanvasColors& colors) { colors_ = colors; }
  const CanvasColors& colors() const { return colors_; }
  void SetAntialias(bool on) { antialias_ = on; }
  // What Progress asks: return false to cancel (Progress then answers E_ABORT).
  void SetProgressHandler(std::function<bool(float)> handler) { progress_ = std::move(handler); }
  // What RenderTool does (the tool driver draws the tool's object); E_NOTIMPL without.
  void SetRenderTool(std::function<HRESULT(RECT*)> render) { renderTool_ = std::move(render); }
  // What StrokePath does (host/drawing_host.h strokes with a brush, fills or selects);
  // without it the segments are drawn one pixel wide in the paint colour.
  void SetStrokePath(std::function<HRESULT(int32_t* path, int32_t kind, int32_t arg)> stroke) {
    strokePath_ = std::move(stroke);
  }
  // What CompositeRegion does with paint (code 1002) instead of painting it, for
  // instance taking the fill tool's mask into the selection; without it the paint
  // colour is painted through the mask.
  void SetPaintRegion(std::function<HRESULT(FilterRegion* region)> paint) {
    paintRegion_ = std::move(paint);
  }
  // The canvas-frame rectangle that hand-backs and strokes changed since ResetChanged,
  // clipped to the bitmap; all zero when nothing changed.
  const RECT& changed() const { return changed_; }
  void ResetChanged() {
    changed_ = RECT{0, 0, 0, 0};
    read_ = RECT{0, 0, 0, 0};
    readChanged_ = false;
  }
  // The canvas-frame rectangle GetPixels was asked for since ResetChanged (all zero when
  // nothing was), and whether a request took in pixels changed() already held.
  const RECT& read() const { return read_; }
  bool readChanged() const { return readChanged_; }

  CanvasServices& services() { return services_; }
  // Hand-backs merged so far (PutPixels, CompositeMask, CompositeRegion) and the code of
  // the last one.
  int handBacks() const { return handBacks_; }
  int32_t lastCode() const { return lastCode_; }
  // The last SetCanvasState value (1 before any call) and the last ZoomAt request.
  int32_t canvasState() const { return canvasState_; }
  struct ZoomRequest {
    int32_t point[2];
    int32_t target;
    uint32_t flags;
  };
  const std::vector<ZoomRequest>& zoomRequests() const { return zoomRequests_; }
  // The view's zoom factor as ZoomAt leaves it (1.0 at first): target 0 zooms in and 1
  // zooms out by a factor of 2, within 1/32 to 32; target 2 goes back to 1.0. The
  // handler hears every change (the drawing host passes it on to its tool site).
  double zoom() const { return zoom_; }
  void SetZoomChanged(std::function<void(double)> handler) { zoomChanged_ = std::move(handler); }

  // The coverage the canvas gives pixel (x, y), 0..65535. Inline: hosts ask it for every
  // pixel of a region.
  uint16_t CoverageAt(int32_t x, int32_t y) const {
    if (!selection_) return target_.contains(x, y) ? 65535 : 0;
    return Widen(selection_->at(x, y));
  }

  // --- IBitmapCanvas ---
  HRESULT STDMETHODCALLTYPE GetSelection(ISelectionMask** out) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved1() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved2() override;
  // Merges a region's buffer (format 1) into the target by the code (see above).
  HRESULT STDMETHODCALLTYPE PutPixels(FilterRegion* region, int32_t code) override;
  // Draws the path's segments one pixel wide in the paint colour (within the selection).
  HRESULT STDMETHODCALLTYPE StrokePath(int32_t* path, int32_t kind, int32_t arg) override;
  HRESULT STDMETHODCALLTYPE RenderTool(RECT* out) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved6() override;
  // Fills the request from the source in format 0 or 1. Pixels outside the bitmap repeat
  // the nearest edge pixel, which is what neighbourhood filters want at the border.
  HRESULT STDMETHODCALLTYPE GetPixels(PixelRequest* request) override;
  // Paints the paint colour through the buffer's alpha (times the paint alpha and the
  // selection coverage); the buffer's colour channels are not read.
  HRESULT STDMETHODCALLTYPE CompositeMask(FilterRegion* region) override;
  // Code 1002 as CompositeMask; any other code as PutPixels.
  HRESULT STDMETHODCALLTYPE CompositeRegion(FilterRegion* region) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved10() override;
  HRESULT STDMETHODCALLTYPE GetColor(Pixel64* out) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved12() override;
  HRESULT STDMETHODCALLTYPE GetAlternateColor(Pixel64* out) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved14() override;
  HRESULT STDMETHODCALLTYPE GetReplaceColor(Pixel64* out) override;
  HRESULT STDMETHODCALLTYPE CanvasReserved16() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved17() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved18() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved19() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved20() override;
  HRESULT STDMETHODCALLTYPE CanvasReserved21() override;
  HRESULT STDMETHODCALLTYPE GetCanvasInfo(CanvasInfo* out) override;
  // target 0 paint, 1 alternate, 2 replace colour.
  HRESULT STDMETHODCALLTYPE PickColour(const Pixel64* color, int32_t target,
                                       uint32_t flags) override;
  HRESULT STDMETHODCALLTYPE ZoomAt(const int32_t point[2], int32_t target, uint32_t flags) override;
  HRESULT STDMETHODCALLTYPE Progress(float fraction) override;
  HRESULT STDMETHODCALLTYPE SetCanvasState(int32_t on) override;

 private:
  HRESULT PaintMask(const FilterRegion* region);
  // Adds rows and columns [first, last) of a record at (left, top) to changed().
  void MarkChanged(int32_t left, int32_t top, int64_t firstRow, int64_t lastRow,
                   int64_t firstColumn, int64_t lastColumn);

  const Image& source_;
  Image& target_;
  const SourceRows* rows_ = nullptr;
  Selection* selection_ = nullptr;
  CanvasColors colors_;
  bool antialias_ = true;
  std::function<bool(float)> progress_;
  std::function<HRESULT(RECT*)> renderTool_;
  std::function<HRESULT(int32_t*, int32_t, int32_t)> strokePath_;
  std::function<HRESULT(FilterRegion*)> paintRegion_;
  RECT changed_{0, 0, 0, 0};
  RECT read_{0, 0, 0, 0};
  bool readChanged_ = false;
  int handBacks_ = 0;
  int32_t lastCode_ = 0;
  int32_t canvasState_ = 1;
  std::vector<ZoomRequest> zoomRequests_;
  double zoom_ = 1.0;
  std::function<void(double)> zoomChanged_;
  CanvasServices services_;
};

}  // namespace kelv::host
