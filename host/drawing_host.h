// Drawing on a host image with tools and brushes: the canvas whose StrokePath strokes
// with the active brush, fills with anti-aliasing or builds a selection, whose RenderTool
// calls the tool's Draw, and the tool site around them; and gestures as a host sends
// them (button down, moves, button up, the cancel flag) with the status texts each step
// leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/image.h"
#include "host/selection.h"
#include "host/tool_site.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

// The three modes a host sets in a tool's context (its sixth entry).
enum class DrawMode : int32_t { kDraw = 0x100, kSelect = 0x200, kPath = 0x400 };

// Key flags of the mouse operations, and the flag of a button-up that cancels.
constexpr int32_t kKeyShift = 0x04;
constexpr int32_t kKeyCtrl = 0x08;
constexpr int32_t kKeyAlt = 0x20;
constexpr int32_t kCancelGesture = 0x10000;

// A path a tool handed to StrokePath in path mode, kept as it was.
struct RecordedPath {
  int32_t kind;
  std::vector<PathSegment> segments;
};

class DrawingHost {
 public:
  // image: the bitmap drawn on; selection: what selection mode builds (the image's size).
  // Both must outlive the host.
  DrawingHost(Image& image, Selection& selection);
  DrawingHost(const DrawingHost&) = delete;
  DrawingHost& operator=(const DrawingHost&) = delete;

  Canvas& canvas() { return canvas_; }
  ToolSite& site() { return site_; }
  DrawMode mode() const { return mode_; }
  void SetMode(DrawMode mode) { mode_ = mode; }
  // The brush that strokes open lines, freehand strokes and outlines; not owned.
  void SetBrush(IBitmapPixelFilter* brush) { brush_ = brush; }
  // Closed outlines (kind 1) stroked with the brush instead of filled.
  void SetOutline(bool outline) { outline_ = outline; }
  // The tool RenderTool draws through Draw(canvas, arg); not owned.
  void SetTool(IBitmapTool* tool, int32_t arg = 0);
  const std::vector<RecordedPath>& paths() const { return paths_; }

  // StrokePath: in path mode the path is recorded; in selection mode the area it
  // encloses (each contour closed) joins the selection; in draw mode kinds 0 and 2 (and
  // kind 1 as an outline) are stroked with the brush, kind 1 otherwise filled with the
  // paint colour.
  HRESULT Stroke(int32_t* path, int32_t kind, int32_t arg);
  // Strokes segments with the brush (BeginStroke, DrawStroke, EndStroke); E_FAIL
  // without a brush.
  HRESULT StrokeWithBrush(const std::vector<PathSegment>& segments, RECT* changed);
  // Paints the paint colour through the nonzero coverage of closed segments; without
  // anti-aliasing a pixel is either painted (half covered or more) or not.
  HRESULT Fill(const std::vector<PathSegment>& segments);
  // Adds the nonzero coverage of closed segments to the selection (the larger of the two).
  HRESULT Select(const std::vector<PathSegment>& segments);
  // A tool's paint mask (the fill tool's): painted in draw mode, added to the selection in
  // selection mode, nothing in path mode.
  HRESULT PaintRegion(FilterRegion* region);

 private:
  Image& image_;
  Selection& selection_;
  Canvas canvas_;
  ToolSite site_;
  DrawMode mode_ = DrawMode::kDraw;
  IBitmapPixelFilter* brush_ = nullptr;
  IBitmapTool* tool_ = nullptr;
  int32_t toolArg_ = 0;
  bool outline_ = false;
  std::vector<RecordedPath> paths_;
  size_t gesturePaths_ = 0;  // paths_ when the gesture started
};

// ---- gestures ------------------------------------------------------------------------------

struct GestureEvent {
  enum class Kind { kDown, kMove, kUp };
  Kind kind;
  int32_t x, y;   // picture coordinates, y down from the top row
  int32_t flags;  // key flags, and kCancelGesture on a cancelled button-up
};

// "down X,Y [shift] [ctrl] [alt]; move X,Y ...; up X,Y ... [cancel]" and "cancel" (a
// button-up with the cancel flag at the last point). The gesture starts with down and
// ends with up or cancel; moves may come before the down (the button is then up).
bool ParseGesture(const std::string& text, std::vector<GestureEvent>& out, std::string& error);

// One step of a gesture and the status texts it left.
struct GestureStep {
  std::string event;  // "down 3,4", "move 5,6 shift", ...
  HRESULT status;
  std::string prompt;
  std::string info;
};

// The farthest a point given to a tool may lie from the origin, in pixels: tools turn
// pixels into 18.14 fixed point (pixel * 16384 + 8192), which holds no more.
constexpr int32_t kMinToolPixel = -131072;
constexpr int32_t kMaxToolPixel = 131071;

// Sends the events to the tool as a host does: points converted to the canvas frame and
// held within the tool range above, one site operation per call, the cancel flag taking
// back what the gesture drew. Moves before the down are hovering: the tool is asked for
// its cursor (QueryCursor) and gets no MouseMove. A button-up away from the last point
// is preceded by a MouseMove there (with the up's keys), as the mouse gets there before
// its button goes up. Stops at the first failing call and returns its status.
HRESULT RunGesture(IBitmapTool* tool, DrawingHost& host, const std::vector<GestureEvent>& events,
                   std::vector<GestureStep>* steps);

}  // namespace kelv::host
