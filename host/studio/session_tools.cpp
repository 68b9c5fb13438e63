// A studio session's palette, pages and drawing tools.
#include <algorithm>
#include <cstring>

#include "host/canvas_frame.h"
#include "host/json_writer.h"
#include "host/setting_text.h"
#include "host/studio/png_bytes.h"
#include "host/studio/session_support.h"
#include "host/studio/studio_session.h"
#include "server/interface_ids.h"
#include "win32/crt.h"
#include "win32/resources.h"

namespace kelv::host::studio {
namespace {

// The host context category brushes are given (what kelvane draw gives its brush).
constexpr uint32_t kBrushCategory = 0x10;
// The key flag of a gesture made with the right button: the tools' second target (the eye
// dropper picks the alternate colour, the zoom tool zooms out).
constexpr int32_t kRightButton = 0x100000;

}  // namespace

// ---- the palette and pages ------------------------------------------------------------

Reply Session::Choose(const Fields& fields) {
  if (job_ && job_->running()) return Busy();
  const PluginDescription* plugin = FindPluginByClsid(fields.Get("clsid"));
  if (!plugin)
    return Reply::Error(404, "no plug-in is registered as '" + fields.Get("clsid") + "'");
  // The new object is created before anything of the old choice is given up, so an unknown or
  // failing plug-in leaves the earlier choice and its page in place.
  ComPtr<IPluginOptions> object;
  HRESULT hr = CreatePlugin(plugin->registration.clsid, IID_IPluginOptions, object.put_void());
  if (FAILED(hr) || !object) {
    return Reply::Error(500, DisplayName(*plugin) + ": cannot create it (" + HexOf(hr) + ")");
  }
  if (plugin->kind == PluginKindName::kTool) {
    const std::string mode = fields.Has("mode") ? fields.Get("mode") : "draw";
    // Any mode text other than "select" and "path" means drawing, as does a missing one.
    mode_ = mode == "select" ? DrawMode::kSelect
            : mode == "path" ? DrawMode::kPath
                             : DrawMode::kDraw;
    HostContext context{};
    // A tool learns its mode through the context category, which is set before its page is opened
    // below.
    context.category = static_cast<uint32_t>(mode_);
    object->SetHostContext(&context);
  } else if (plugin->kind == PluginKindName::kBrush) {
    HostContext context{};
    context.category = kBrushCategory;
    object->SetHostContext(&context);
  }
  // The page was opened on a plain pointer to the old object, so it has to close before object_ is
  // replaced and lets that object go.
  page_.Close();
  DropToolHost();
  // A preview still showing comes from the plug-in chosen before.
  preview_.reset();
  chosen_ = *plugin;
  object_ = object;
  if (plugin->kind == PluginKindName::kBrush) {
    // The brush is kept apart from object_, so it stays in use when a tool is chosen next:
    // choosing a brush and then a tool draws with that brush.
    brush_ = object;
    brushName_ = DisplayName(*plugin);
  }
  Status status = page_.Open(object_.get(), plugin->kind == PluginKindName::kExport);
  if (!status.ok) return Reply::Error(500, status.message);
  return PageJson();
}

Reply Session::PageInputReply(const Fields& fields) {
  if (!page_.open()) return Reply::Error(409, "no option page is open: choose a plug-in first");
  PageInput input;
  input.kind = fields.Get("kind");
  // Missing numbers count as 0, except index, where -1 keeps "none given" apart from the first
  // entry.
  input.x = static_cast<int>(fields.IntOr("x", 0));
  input.y = static_cast<int>(fields.IntOr("y", 0));
  input.delta = static_cast<int>(fields.IntOr("delta", 0));
  input.key = static_cast<int>(fields.IntOr("key", 0));
  input.keyUp = fields.Flag("keyUp");
  input.shift = fields.Flag("shift");
  input.ctrl = fields.Flag("ctrl");
  input.index = static_cast<int>(fields.IntOr("index", -1));
  std::string error;
  // The colour text is parsed only for colour input, as other kinds need not send one and would
  // otherwise be refused.
  if (input.kind == "color" && !ParseColour(fields.Get("color"), input.color, error)) {
    return Reply::Error(400, "color: " + error);
  }
  if (!page_.Deliver(input, error)) return Reply::Error(400, error);
  return PageJson();
}

// ---- tools ----------------------------------------------------------------------------

Status Session::OpenTool(DrawMode mode) {
  // The host is kept as long as the document has not changed since it was last used. ToolEvent
  // raises both revisions together, say from 7 to 8, so its own drawing keeps the host; a change
  // that moves revision_ alone makes this rebuild it.
  if (drawing_ && drawingRevision_ == revision_) return Status{};
  DropToolHost();
  // With no brush chosen yet, a Round one is made and stored in brush_, so later tools find it
  // there and this happens once.
  if (!brush_) {
    PluginDescription round;
    Status status = FindPlugin("TALIX.BMPRoundPF", round);
    if (!status.ok) return status;
    HRESULT hr = CreatePlugin(round.registration.clsid, IID_IBitmapPixelFilter, brush_.put_void());
    if (FAILED(hr) || !brush_) return Status::Error("cannot create the Round brush");
    // The same category Choose gives a chosen brush, so the fallback brush is set up alike.
    HostContext context{};
    context.category = kBrushCategory;
    brush_->SetHostContext(&context);
  }
  // In select mode the tool works directly on the session's selection.
  Selection* target = selection_.get();
  if (mode != DrawMode::kSelect) {
    // Drawing does not clip to the selection (as kelvane draw draws); the tool gets a
    // selection of its own to build nothing into.
    scratchSelection_ = std::make_unique<Selection>(document_.width, document_.height);
    target = scratchSelection_.get();
  }
  // The host draws on the current layer itself, not on a copy. This is why ToolEvent takes its
  // undo snapshot before the first tool call.
  drawing_ = std::make_unique<DrawingHost>(CurrentLayer(), *target);
  drawing_->SetMode(mode);
  drawing_->SetBrush(static_cast<IBitmapPixelFilter*>(brush_.get()));
  drawing_->SetTool(static_cast<IBitmapTool*>(object_.get()));
  drawing_->canvas().SetColors(colors_);
  drawing_->canvas().SetAntialias(true);
  // Records the revision the host was built for, which the check at the top compares on the next
  // call.
  drawingRevision_ = revision_;
  return Status{};
}

Reply Session::ToolReply(HRESULT hr, const std::string& step) const {
  JsonWriter json(JsonLayout::kCompact);
  json.BeginObject().Key("step").String(step).Key("status").String(HexOf(hr));
  json.Key("ok").Bool(SUCCEEDED(hr));
  // The prompt, info, preview and paths exist only while a host does. The fields after this block
  // are written either way.
  if (drawing_) {
    CanvasServices& services = drawing_->canvas().services();
    // The tools write their texts in the ANSI code page (the degree sign is 0xB0).
    json.Key("prompt").String(AnsiToUtf8(services.prompt()));
    json.Key("info").String(AnsiToUtf8(services.info()));
    json.Key("preview").BeginArray();
    // The array is written even when no preview is shown, so the page gets an empty list and not a
    // missing key.
    if (drawing_->site().previewShown()) {
      const int32_t height = document_.height;
      for (const PathSegment& s : drawing_->site().preview()) {
        // Fixed point in the canvas frame to picture pixels (y down).
        auto px = [](int32_t v) { return static_cast<double>(v) / kFixedOne; };
        // The canvas counts y upwards and the page downwards, hence height minus y: in a picture
        // 100 high, canvas y 30 is sent as 70.
        json.BeginArray().Real(px(s.p0[0])).Real(height - px(s.p0[1]));
        json.Real(px(s.p1[0])).Real(height - px(s.p1[1])).EndArray();
      }
    }
    json.EndArray();
    if (mode_ == DrawMode::kPath) {
      // The paths the tool made in path mode, as segments in picture pixels.
      json.Key("paths").BeginArray();
      const int32_t height = document_.height;
      auto px = [](int32_t v) { return static_cast<double>(v) / kFixedOne; };
      for (const RecordedPath& path : drawing_->paths()) {
        for (const PathSegment& s : path.segments) {
          json.BeginArray().Real(px(s.p0[0])).Real(height - px(s.p0[1]));
          json.Real(px(s.p1[0])).Real(height - px(s.p1[1])).EndArray();
        }
      }
      json.EndArray();
    }
  }
  std::string gesture;
  // Joins the recorded steps into one line, such as "down 10,20; move 12,22; up 15,25".
  for (const std::string& g : gesture_) gesture += (gesture.empty() ? "" : "; ") + g;
  json.Key("gesture").String(gesture);
  // Left out when the step did not change the zoom, so a missing key means a factor of 1.
  if (zoomFactor_ != 1.0) json.Key("zoomBy").Real(zoomFactor_);
  if (cursor_ >= 0) {
    // RememberCursor stores the picture before a step's reply is built, so at() finds an entry
    // whenever cursor_ is not -1.
    const CursorPicture& c = cursors_.at(cursor_);
    json.Key("cursor").Number(cursor_);
    json.Key("hotSpot").BeginArray().Number(c.hotX).Number(c.hotY).EndArray();
  }
  json.Key("paint").String(ColourText(colors_.paint));
  json.Key("alternate").String(ColourText(colors_.alternate));
  json.Key("revision").Number(revision_).EndObject();
  return Reply::Json(json.str());
}

// Handles one pointer step. A gesture is a down, any number of moves, then an up or a cancel;
// gestureDown_ carries that state between requests, and a move outside a gesture only asks for the
// cursor.
Reply Session::ToolEvent(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kTool)) return *refused;
  const std::string kind = fields.Get("kind");
  if (kind != "down" && kind != "move" && kind != "up" && kind != "cancel") {
    return Reply::Error(400, "a tool step is down, move, up or cancel, not '" + kind + "'");
  }
  if ((kind == "up" || kind == "cancel") && !gestureDown_) {
    return Reply::Error(409, "the button is not down (send 'down' first)");
  }
  if (kind == "down" && gestureDown_) {
    return Reply::Error(409, "the button is already down (send 'up' or 'cancel' first)");
  }
  std::string error;
  int64_t x = 0, y = 0;
  // The position is required for every kind, cancel included, because a cancel also ends in a
  // ButtonUp at a point.
  if (!fields.Int("x", x, error) || !fields.Int("y", y, error)) return Reply::Error(400, error);
  int32_t flags = 0;
  if (fields.Flag("shift")) flags |= kKeyShift;
  if (fields.Flag("ctrl")) flags |= kKeyCtrl;
  if (fields.Flag("alt")) flags |= kKeyAlt;
  if (fields.Flag("right")) flags |= kRightButton;
  // To the tool a cancel is a button release carrying this extra flag.
  if (kind == "cancel") flags |= kCancelGesture;

  if (kind == "down") {
    // The tool works with what its page shows now.
    const SettingList settings = page_.Settings();
    if (!settings.empty()) object_->SetSettings(settings.data(), settings.size(), FALSE);
    // The snapshot comes before the selection is replaced and before the tool draws. The end of
    // the gesture compares with it and removes it if nothing changed.
    Remember(DisplayName(*chosen_));
    if (mode_ == DrawMode::kSelect && !selection_->active()) {
      // Starting a selection from "everything": the tool's shape is the new selection.
      selection_ = std::make_unique<Selection>(document_.width, document_.height);
      // A host from before was built on the old Selection object, and OpenTool would hand it back
      // if the revision has not moved.
      DropToolHost();
    }
    Status status = OpenTool(mode_);
    if (!status.ok) {
      // No gesture began, so the snapshot taken above must not stay as an undo step.
      undo_.pop_back();
      return Reply::Error(500, status.message);
    }
    gesture_.clear();
  }
  if (kind == "move" && !gestureDown_) {
    // Hovering: the tool is asked for its cursor.
    Status status = OpenTool(mode_);
    if (!status.ok) return Reply::Error(500, status.message);
  }
  // Moves and releases within a gesture do not call OpenTool. If the host was dropped since the
  // down, for example by SelectAll, there is nothing to send the step to.
  if (!drawing_) return Reply::Error(409, "the tool is not ready; send 'down' first");
  auto* tool = static_cast<IBitmapTool*>(object_.get());
  Canvas& canvas = drawing_->canvas();
  ToolSite& site = drawing_->site();
  // The page sends its zoom in percent, held to 3 through 3200: 250 becomes 2.5.
  if (fields.Has("zoom"))
    site.SetZoom(std::clamp(fields.IntOr("zoom", 100), int64_t{3}, int64_t{3200}) / 100.0);
  // Rows arrive counted from the top and are flipped to the canvas's upward direction. The limit
  // is applied after the flip, to the value the tool gets.
  const int32_t height = document_.height;
  // The same calls, in the same order, as a whole gesture gets from kelvane draw.
  int32_t point[2] = {
      std::clamp(static_cast<int32_t>(x), kMinToolPixel, kMaxToolPixel),
      std::clamp(FlipRow(static_cast<int32_t>(y), height), kMinToolPixel, kMaxToolPixel)};
  int32_t second[2] = {point[0], point[1]};
  // The record names a cancel as a release with a mark at its end, for example "up 10,20 cancel".
  std::string step = (kind == "cancel" ? std::string("up") : kind) + " " + std::to_string(x) + "," +
                     std::to_string(y);
  if (flags & kKeyShift) step += " shift";
  if (flags & kKeyCtrl) step += " ctrl";
  if (flags & kKeyAlt) step += " alt";
  if (flags & kRightButton) step += " right";
  if (kind == "cancel") step += " cancel";
  // Read after the page's own zoom was set and before the tool runs, so the factor worked out at
  // the end covers only what the tool asked for.
  const double zoomBefore = canvas.zoom();
  site.BeginOperation();
  HRESULT hr = S_OK;
  if (kind == "down") {
    site.BeginGesture();
    hr = tool->ButtonDown(&canvas, &site, point, second, flags);
    // Set even when ButtonDown fails, so that the page's following up or cancel is accepted and
    // closes the gesture.
    gestureDown_ = true;
  } else if (kind == "move") {
    if (gestureDown_) {
      hr = tool->MouseMove(&canvas, &site, point, second, flags);
    } else {
      // Starts as null, so a tool that sets no cursor makes RememberCursor clear the current one.
      HCURSOR cursor = nullptr;
      tool->QueryCursor(&canvas, &site, point, second, flags, static_cast<int32_t>(mode_), &cursor);
      RememberCursor(cursor);
    }
  } else {
    // If the pointer was released somewhere other than the last known point, the tool first gets a
    // move to that place, so it has followed the drag to its end before ButtonUp.
    if (point[0] != lastPoint_[0] || point[1] != lastPoint_[1]) {
      // The move gets its own array, so a tool writing into it does not change the point ButtonUp
      // receives.
      int32_t moved[2] = {point[0], point[1]};
      // The cancel flag belongs to the release alone and is masked out of this extra move.
      hr = tool->MouseMove(&canvas, &site, moved, second, flags & ~kCancelGesture);
      site.BeginOperation();
    }
    // A failed move skips ButtonUp, yet the gesture is still ended below, so the next down is not
    // refused.
    if (SUCCEEDED(hr)) hr = tool->ButtonUp(&canvas, &site, point, second, flags);
    if (flags & kCancelGesture) site.CancelGesture();
    site.EndGesture();
    gestureDown_ = false;
  }
  lastPoint_[0] = point[0];
  lastPoint_[1] = point[1];
  // Hover moves are not recorded, as they belong to no gesture.
  if (kind != "move" || gestureDown_) gesture_.push_back(step);
  if (kind == "up" || kind == "cancel" || (kind == "move" && gestureDown_)) {
    // Tools draw while dragging too; every step may have changed the picture.
    ++revision_;
    // Moving both numbers together keeps the host alive for the next step. Otherwise OpenTool
    // would rebuild it after each drawing step.
    drawingRevision_ = revision_;
    preview_.reset();
  }
  if ((kind == "up" || kind == "cancel") && !undo_.empty()) {
    // A gesture that changed nothing (the eye dropper, the zoom tool, a cancelled drag)
    // leaves no step in the history.
    const Snapshot& before = undo_.back();
    const Image& was = before.document.frames[frame_].layers[layer_];
    const Image& now = CurrentLayer();
    const bool samePixels =
        was.pixels.size() == now.pixels.size() &&
        std::memcmp(was.pixels.data(), now.pixels.data(), now.pixels.size() * sizeof(Pixel64)) == 0;
    // An inactive selection is compared as an empty mask.
    const std::vector<uint8_t> mask =
        selection_->active() ? selection_->mask() : std::vector<uint8_t>();
    // A cancelled gesture drops its snapshot whatever the comparison says; any other gesture does
    // so only if pixels and mask are both unchanged.
    if (kind == "cancel" || (samePixels && mask == before.mask)) undo_.pop_back();
  }
  // What the eye dropper picks becomes the host's colours.
  colors_ = canvas.colors();
  // The zoom tool asks the view to zoom; the page follows by the factor of this step.
  zoomFactor_ = zoomBefore > 0 ? canvas.zoom() / zoomBefore : 1.0;
  return ToolReply(hr, step);
}

Reply Session::SetColors(const Fields& fields) {
  std::string error;
  if (fields.Has("paint") && !ParseColour(fields.Get("paint"), colors_.paint, error)) {
    return Reply::Error(400, "paint: " + error);
  }
  if (fields.Has("alternate") && !ParseColour(fields.Get("alternate"), colors_.alternate, error)) {
    return Reply::Error(400, "alternate: " + error);
  }
  // The open canvas must get the new colours too, because ToolEvent copies the canvas's colours
  // back into colors_ after each step and would bring the old ones back.
  if (drawing_) drawing_->canvas().SetColors(colors_);
  return DocumentJson();
}

void Session::RememberCursor(HCURSOR cursor) {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  const uint32_t* pixels = nullptr;
  UINT id = 0;
  // No cursor, an unreadable one or one without pixels all end as -1, and ToolReply then leaves
  // the cursor out.
  if (!cursor || !KelvCursorInfo(cursor, &width, &height, &hotX, &hotY, &pixels, &id) || !pixels) {
    cursor_ = -1;
    return;
  }
  // Cursors are known by their resource id; a picture is made once per id.
  cursor_ = static_cast<int>(id);
  if (cursors_.count(cursor_) == 0) {
    cursors_[cursor_] = CursorPicture{PngOfArgb(pixels, width, height), hotX, hotY};
  }
}

Reply Session::CursorPng(const Fields& fields) const {
  // A missing id turns into -1, the value that stands for no cursor.
  auto found = cursors_.find(static_cast<int>(fields.IntOr("id", -1)));
  if (found == cursors_.end()) return Reply::Error(404, "no tool has shown that cursor");
  return Reply::Png(found->second.png);
}

}  // namespace kelv::host::studio
