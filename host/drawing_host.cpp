// The drawing host: strokes, fills and selections for StrokePath, RenderTool through the
// tool's Draw, and gestures.
#include "host/drawing_host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host/canvas_frame.h"
#include "host/path_fill.h"

namespace kelv::host {
namespace {

// A whole number within the 32-bit range, nothing else around it.
bool ParseNumber(const std::string& text, int32_t& out) {
  // strtoll would turn an empty text into 0 without an error.
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise count against this number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// The split is at the first comma, so "1,2,3" fails because "2,3" is no number. When y fails, x
// may already have been written.
bool ParsePoint(const std::string& text, int32_t& x, int32_t& y) {
  const size_t comma = text.find(',');
  return comma != std::string::npos && ParseNumber(text.substr(0, comma), x) &&
         ParseNumber(text.substr(comma + 1), y);
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// The hooks set here capture this, so they work for the host at this address and not for a copy of
// it. In the restoring hook for gesture paths, the min keeps resize from adding empty paths when
// the list has become shorter than the saved count.
DrawingHost::DrawingHost(Image& image, Selection& selection)
    : image_(image), selection_(selection), canvas_(image), site_(image, canvas_.services()) {
  canvas_.SetStrokePath(
      [this](int32_t* path, int32_t kind, int32_t arg) { return Stroke(path, kind, arg); });
  // In path mode the paths stroked while dragging were the preview of what RenderTool
  // strokes at the commit, as the pixels are in draw mode.
  site_.SetGestureState([this] { gesturePaths_ = paths_.size(); },
                        [this] { paths_.resize(std::min(paths_.size(), gesturePaths_)); });
  canvas_.SetZoomChanged([this](double zoom) { site_.SetZoom(zoom); });
  canvas_.SetPaintRegion([this](FilterRegion* region) { return PaintRegion(region); });
  canvas_.SetRenderTool([this](RECT* out) -> HRESULT {
    if (!tool_) return E_NOTIMPL;
    // Starts the changed area afresh, so the rectangle handed out covers this Draw alone; it is
    // handed out even when Draw fails.
    canvas_.ResetChanged();
    const HRESULT hr = tool_->Draw(&canvas_, toolArg_);
    *out = canvas_.changed();
    return hr;
  });
}

// With a null tool, RenderTool answers E_NOTIMPL.
void DrawingHost::SetTool(IBitmapTool* tool, int32_t arg) {
  tool_ = tool;
  toolArg_ = arg;
}

// The path and kind are checked before the mode is looked at, so a bad call fails alike in all
// modes. Recording keeps the segments as drawn together with their kind; selecting closes the
// contours whatever the kind.
HRESULT DrawingHost::Stroke(int32_t* path, int32_t kind, int32_t arg) {
  if (!path) return E_POINTER;
  const std::vector<PathSegment>* segments = canvas_.services().Segments(*path);
  if (!segments) return E_INVALIDARG;
  if (kind < 0 || kind > 2) return E_INVALIDARG;
  switch (mode_) {
    case DrawMode::kPath:
      paths_.push_back(RecordedPath{kind, *segments});
      return S_OK;
    case DrawMode::kSelect:
      return Select(ClosedContours(*segments));
    case DrawMode::kDraw:
      break;
  }
  // Kind 1 is filled unless outline_ asks for its closed contour to go to the brush; kinds 0 and 2
  // reach the brush as they are.
  if (kind == 1 && !outline_) return Fill(ClosedContours(*segments));
  RECT changed{};
  return StrokeWithBrush(kind == 1 ? ClosedContours(*segments) : *segments, &changed);
}

HRESULT DrawingHost::StrokeWithBrush(const std::vector<PathSegment>& segments, RECT* changed) {
  *changed = RECT{0, 0, 0, 0};
  if (!brush_) return E_FAIL;
  // The brush reads the segments through the services, so they go into a path of its own.
  CanvasServices& services = canvas_.services();
  int32_t path = 0;
  // From here on the temporary path must reach DestroyPath below, so no early return may be added
  // after a successful CreatePath.
  HRESULT hr = services.CreatePath(&path);
  if (FAILED(hr)) return hr;
  for (const PathSegment& s : segments) services.AddLine(&path, s.p0, s.p1);
  hr = brush_->BeginStroke(0);
  if (SUCCEEDED(hr)) {
    hr = brush_->DrawStroke(&canvas_, path, changed);
    // Each successful BeginStroke is paired with EndStroke, even when drawing failed. The drawing
    // error wins; an EndStroke error is reported if drawing succeeded.
    const HRESULT end = brush_->EndStroke(0);
    if (SUCCEEDED(hr) && FAILED(end)) hr = end;
  }
  services.DestroyPath(&path);
  return hr;
}

// Turns the coverage FillNonzero delivers band by band into a mask for CompositeMask. The mask's
// colours stay 0 and its alpha carries the coverage. A failing band does not stop the others; the
// first error is returned.
HRESULT DrawingHost::Fill(const std::vector<PathSegment>& segments) {
  CanvasInfo info{};
  canvas_.GetCanvasInfo(&info);
  const bool antialias = info.antialias != 0;
  std::vector<Pixel64> mask;
  HRESULT result = S_OK;
  FillNonzero(segments, RECT{0, 0, image_.width, image_.height}, [&](const CoverageBand& band) {
    const int32_t width = band.rect.right - band.rect.left;
    const size_t count = static_cast<size_t>(width) * (band.rect.bottom - band.rect.top);
    mask.assign(count, Pixel64{0, 0, 0, 0});
    for (size_t i = 0; i < count; ++i) {
      const float c = band.coverage[i];
      // Coverage 0.5 gives alpha 32768 with antialiasing and 65535 without; 0.4 gives 26214 and 0.
      mask[i].alpha = antialias ? static_cast<uint16_t>(std::lround(c * 65535.0f))
                                : (c >= 0.5f ? uint16_t{65535} : uint16_t{0});
    }
    FilterRegion region{};
    region.left = band.rect.left;
    region.top = band.rect.top;
    region.right = band.rect.right;
    region.bottom = band.rect.bottom;
    region.format = kPixelFormat64;
    region.pixels = mask.data();
    region.scale = 1.0;
    region.resultCode = kResultPaint;
    const HRESULT hr = canvas_.CompositeMask(&region);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  });
  return result;
}

// Adds the shape to the selection: each band of the mask is read, raised to the shape's coverage
// where that is higher, and written back. The clip is the selection's own size.
HRESULT DrawingHost::Select(const std::vector<PathSegment>& segments) {
  std::vector<Pixel32> mask;
  HRESULT result = S_OK;
  FillNonzero(
      segments, RECT{0, 0, selection_.width(), selection_.height()}, [&](const CoverageBand& band) {
        PixelRequest request{band.rect.left,   band.rect.top,  band.rect.right,
                             band.rect.bottom, kPixelFormat32, nullptr};
        const int32_t width = band.rect.right - band.rect.left;
        const size_t count = static_cast<size_t>(width) * (band.rect.bottom - band.rect.top);
        mask.assign(count, Pixel32{0, 0, 0, 0});
        request.pixels = mask.data();
        selection_.GetMask(&request);
        for (size_t i = 0; i < count; ++i) {
          const auto c = static_cast<uint8_t>(std::lround(band.coverage[i] * 255.0f));
          // Taking the larger value keeps what was selected: coverage 0.5 is 128, which raises a
          // 50 but leaves a 200 alone.
          mask[i].alpha = std::max(mask[i].alpha, c);
        }
        const HRESULT hr = selection_.PutMask(&request, kResultFinal);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      });
  return result;
}

HRESULT DrawingHost::PaintRegion(FilterRegion* region) {
  // In path mode painted pixels are dropped and reported as a success, since this mode records
  // strokes and leaves the image alone.
  if (mode_ == DrawMode::kPath) return S_OK;
  if (mode_ == DrawMode::kDraw) {
    // The hook is taken out during the call so that CompositeRegion cannot come back into this
    // method, then set again. The new hook must stay the same as the one set in the constructor.
    canvas_.SetPaintRegion(nullptr);
    const HRESULT hr = canvas_.CompositeRegion(region);
    canvas_.SetPaintRegion([this](FilterRegion* r) { return PaintRegion(r); });
    return hr;
  }
  // The differences are taken in 64 bits because two 32-bit edges can lie further apart than an
  // int32_t holds.
  const int64_t width = int64_t{region->right} - region->left;
  const int64_t height = int64_t{region->bottom} - region->top;
  if (width <= 0 || height <= 0 || !region->pixels) return S_OK;
  std::vector<Pixel32> mask(static_cast<size_t>(width * height), Pixel32{0, 0, 0, 0});
  PixelRequest request{region->left,   region->top,    region->right,
                       region->bottom, kPixelFormat32, mask.data()};
  selection_.GetMask(&request);
  for (size_t i = 0; i < mask.size(); ++i) {
    // The region's colours play no part in a selection; its alpha, narrowed to 8 bits, is merged
    // by maximum as in Select.
    mask[i].alpha = std::max<uint8_t>(mask[i].alpha, Narrow(region->pixels[i].alpha));
  }
  return selection_.PutMask(&request, kResultFinal);
}

// ---- gestures ------------------------------------------------------------------------------

bool ParseGesture(const std::string& text, std::vector<GestureEvent>& out, std::string& error) {
  out.clear();
  std::stringstream steps(text);
  std::string step;
  bool down = false, ended = false;
  int32_t lastX = 0, lastY = 0;
  while (std::getline(steps, step, ';')) {
    step = Trim(step);
    if (step.empty()) continue;
    std::stringstream words(step);
    std::string verb, where, word;
    words >> verb;
    if (ended) {
      error = "the gesture ended before '" + step + "'";
      return false;
    }
    // Starts as an up at the last point, which is all a plain "cancel" needs, as it takes no point
    // of its own.
    GestureEvent event{GestureEvent::Kind::kUp, lastX, lastY, 0};
    if (verb == "cancel") {
      event.flags = kCancelGesture;
    } else {
      if (verb == "down") {
        event.kind = GestureEvent::Kind::kDown;
      } else if (verb == "move") {
        event.kind = GestureEvent::Kind::kMove;
      } else if (verb != "up") {
        error = "a gesture step is down, move, up or cancel, not '" + step + "'";
        return false;
      }
      // The point is a single word, so "3, 4" with a space is refused: its y part is empty.
      if (!(words >> where) || !ParsePoint(where, event.x, event.y)) {
        error = "'" + verb + "' takes a point X,Y: '" + step + "'";
        return false;
      }
    }
    while (words >> word) {
      if (word == "shift") {
        event.flags |= kKeyShift;
      } else if (word == "ctrl") {
        event.flags |= kKeyCtrl;
      } else if (word == "alt") {
        event.flags |= kKeyAlt;
      } else if (word == "cancel" && event.kind == GestureEvent::Kind::kUp) {
        event.flags |= kCancelGesture;
      } else {
        error = "unknown key '" + word + "' in '" + step + "' (shift, ctrl, alt; cancel on up)";
        return false;
      }
    }
    if (event.kind == GestureEvent::Kind::kDown) {
      if (down) {
        error = "a second down before the up: '" + step + "'";
        return false;
      }
      down = true;
    }
    if (event.kind == GestureEvent::Kind::kUp) {
      if (!down) {
        error = "'" + step + "' before any down";
        return false;
      }
      ended = true;
    }
    lastX = event.x;
    lastY = event.y;
    out.push_back(event);
  }
  // Also catches an empty text and one with nothing but hovering moves.
  if (!ended) {
    error = "a gesture runs from down to up (or cancel)";
    return false;
  }
  return true;
}

// Plays the events to the tool and stops at the first failing call. Event positions are picture
// pixels and are turned into canvas positions here.
HRESULT RunGesture(IBitmapTool* tool, DrawingHost& host, const std::vector<GestureEvent>& events,
                   std::vector<GestureStep>* steps) {
  if (!tool) return E_POINTER;
  Canvas& canvas = host.canvas();
  ToolSite& site = host.site();
  CanvasInfo info{};
  // The height is read once for all the events, so the flip relies on it staying the same during
  // the gesture.
  canvas.GetCanvasInfo(&info);
  bool down = false;
  int32_t last[2] = {0, 0};
  for (const GestureEvent& e : events) {
    // In a canvas 100 rows high, picture row 0 becomes y 99. The clamp comes after the flip, so
    // the limits apply to the canvas position the tool receives.
    int32_t point[2] = {std::clamp(e.x, kMinToolPixel, kMaxToolPixel),
                        std::clamp(FlipRow(e.y, info.height), kMinToolPixel, kMaxToolPixel)};
    int32_t second[2] = {point[0], point[1]};
    site.BeginOperation();
    HRESULT hr = S_OK;
    std::string name;
    switch (e.kind) {
      case GestureEvent::Kind::kDown:
        name = "down";
        // Opened before ButtonDown so that what the tool does on the press already belongs to the
        // gesture.
        site.BeginGesture();
        hr = tool->ButtonDown(&canvas, &site, point, second, e.flags);
        down = true;
        break;
      case GestureEvent::Kind::kMove:
        name = "move";
        if (down) {
          hr = tool->MouseMove(&canvas, &site, point, second, e.flags);
        } else {
          // Hovering: the tool hears of the mouse only through the cursor it is asked for;
          // a tool without one gets the host's arrow, so its answer stops nothing.
          HCURSOR cursor = nullptr;
          tool->QueryCursor(&canvas, &site, point, second, e.flags,
                            static_cast<int32_t>(host.mode()), &cursor);
        }
        break;
      case GestureEvent::Kind::kUp:
        name = (e.flags & kCancelGesture) ? "cancel" : "up";
        // The mouse reaches the point of its button-up before the button goes up.
        if (point[0] != last[0] || point[1] != last[1]) {
          // The tool gets a copy, so ButtonUp still receives the right point if the tool writes
          // into this one.
          int32_t moved[2] = {point[0], point[1]};
          hr = tool->MouseMove(&canvas, &site, moved, second, e.flags & ~kCancelGesture);
          // The extra move was an operation of its own, so the button-up starts another.
          site.BeginOperation();
        }
        // A failed move skips ButtonUp, but the cancel and EndGesture below still run and close
        // the gesture.
        if (SUCCEEDED(hr)) hr = tool->ButtonUp(&canvas, &site, point, second, e.flags);
        // Cancelling has to come while the gesture is still open, so it precedes EndGesture.
        if (e.flags & kCancelGesture) site.CancelGesture();
        site.EndGesture();
        down = false;
        break;
    }
    last[0] = point[0];
    last[1] = point[1];
    // Recorded before the failure check, so the failing step is listed with its result. The text
    // shows the picture position as given, not the flipped and clamped one.
    if (steps) {
      std::string text = name + " " + std::to_string(e.x) + "," + std::to_string(e.y);
      if (e.flags & kKeyShift) text += " shift";
      if (e.flags & kKeyCtrl) text += " ctrl";
      if (e.flags & kKeyAlt) text += " alt";
      steps->push_back(GestureStep{text, hr, canvas.services().prompt(), canvas.services().info()});
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace kelv::host
