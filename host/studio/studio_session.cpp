// A studio session's operations.
#include "host/studio/studio_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/apply_driver.h"
#include "host/canvas_frame.h"
#include "host/export_driver.h"
#include "host/file_conversion.h"
#include "host/import_driver.h"
#include "host/setting_text.h"
#include "host/studio/json_text.h"
#include "host/studio/png_bytes.h"
#include "host/transition_host.h"
#include "server/interface_ids.h"
#include "win32/crt.h"
#include "win32/resources.h"

namespace kelv::host::studio {
namespace {

// How many steps back undo reaches; each holds a whole document.
constexpr size_t kUndoDepth = 40;
constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxTransitionFrames = 1000;
// The host context category brushes are given (what kelvane draw gives its brush).
constexpr uint32_t kBrushCategory = 0x10;
// The key flag of a gesture made with the right button: the tools' second target (the eye
// dropper picks the alternate colour, the zoom tool zooms out).
constexpr int32_t kRightButton = 0x100000;

std::string HexOf(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

std::string ColourText(const Pixel64& p) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", Narrow(p.red), Narrow(p.green),
                Narrow(p.blue), Narrow(p.alpha));
  return text;
}

void WriteSetting(JsonText& json, uint32_t index, const SettingValue& r) {
  json.BeginObject().Key("index").Number(index);
  switch (r.type) {
    case kSettingInteger:
      json.Key("type").String("integer").Key("value").Number(r.integer.value);
      json.Key("minimum").Number(r.integer.minimum).Key("maximum").Number(r.integer.maximum);
      break;
    case kSettingReal:
      json.Key("type").String("real").Key("value").Real(r.real.value);
      break;
    case kSettingSixIntegers:
      json.Key("type").String("six").Key("values").BeginArray();
      for (int32_t v : r.six) json.Number(v);
      json.EndArray();
      break;
    case kSettingText:
      json.Key("type").String("text").Key("value").String(
          r.text.chars ? WideToUtf8(std::u16string_view(r.text.chars, r.text.count)) : "");
      break;
    case kSettingBytes:
      json.Key("type").String("bytes").Key("count").Number(r.bytes.count);
      break;
    default:
      json.Key("type").String("empty");
  }
  json.Key("enabled").Bool((r.enabled & 1) != 0).EndObject();
}

// One frame of a transition through the host's frames, as the command line runs it.
Status TransitionFrame(ITransition* transition, const Image& start, const Image& end,
                       float progress, Image& out) {
  TransitionFrames frames;
  const uint32_t first = frames.Add(start);
  const uint32_t last = frames.Add(end);
  // The destination starts transparent; what a transition writes is composed over it.
  const uint32_t destination = frames.Add(Image(start.width, start.height));
  const HRESULT hr = transition->Apply(&frames, progress, 1.0f, 0, 0, start.width, start.height,
                                       first, last, destination);
  if (FAILED(hr)) return Status::Error("the transition failed (" + HexOf(hr) + ")");
  out = std::move(*frames.Find(destination));
  return Status{};
}

template <class Interface>
Status CreateEffect(const CLSID& clsid, const SettingList& settings, ComPtr<Interface>& out) {
  const HRESULT hr = CreatePlugin(clsid, IID_IBitmapEffect, out.put_void());
  if (FAILED(hr) || !out) return Status::Error("cannot create it (" + HexOf(hr) + ")");
  if (!settings.empty()) {
    const HRESULT set = out->SetSettings(settings.data(), settings.size(), FALSE);
    if (FAILED(set)) return Status::Error("it refuses its settings (" + HexOf(set) + ")");
  }
  return Status{};
}

// Writes the document through the export filter of the path's extension; a page open
// for that very filter gives its settings (option and format page), else the filter's
// own are used, as kelvane convert does.
Status ExportWithPage(const Document& document, const std::string& path,
                      const std::optional<CLSID>& pageFilter, const SettingList& pageSettings,
                      ProgressMeter* meter) {
  ComPtr<IBitmapExportFilter> filter;
  PluginDescription exporter;
  Status status = CreateExportFilter(path, filter, exporter);
  if (!status.ok) return status;
  if (!pageFilter || *pageFilter != exporter.registration.clsid || pageSettings.empty()) {
    ConvertOptions options;
    options.progress = meter;
    return ExportFile(document, path, options);
  }
  SettingList own;
  status = ReadExportSettings(filter.get(), own);
  if (!status.ok) return status;
  uint32_t caps[12] = {};
  filter->GetCapabilities(caps);
  SettingList chosen;
  status = ChooseExportSettings(own, own.size() == pageSettings.size() ? &pageSettings : nullptr,
                                ConvertOptions{}, caps, exporter.name, chosen);
  if (!status.ok) return status;
  filter->ApplySettings(chosen.data(), static_cast<int32_t>(chosen.size()), 0);
  filter->SetDocumentClass(document.documentClass);
  return WriteDocument(filter.get(), exporter.name, document, path, meter);
}

// Progress of a file filter passed on to a job: the filter's reports reach the job (on
// the job's thread), and cancelling the job cancels the filter's work.
class JobMeter {
 public:
  explicit JobMeter(const std::function<bool(double)>& report) {
    meter_.SetListener(
        [&report](float fraction) { return report(std::clamp(fraction, 0.0f, 1.0f)); });
  }
  ProgressMeter* meter() { return &meter_; }

 private:
  ProgressMeter meter_;
};

}  // namespace

Reply Reply::Error(int status, const std::string& message) {
  return Reply{status, "application/json", ErrorJson(message)};
}

bool Fields::Int(const std::string& name, int64_t& out, std::string& error) const {
  if (!Has(name)) {
    error = "the request has no '" + name + "'";
    return false;
  }
  const std::string text = Get(name);
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != 0) {
    error = "'" + name + "' must be a whole number, not '" + text + "'";
    return false;
  }
  out = value;
  return true;
}

int64_t Fields::IntOr(const std::string& name, int64_t fallback) const {
  int64_t value = 0;
  std::string ignored;
  return Int(name, value, ignored) ? value : fallback;
}

Session::Session(std::string id, std::function<void(std::function<void()>)> post,
                 const std::vector<PluginDescription>* plugins)
    : id_(std::move(id)), post_(std::move(post)), plugins_(plugins) {
  ResetSelection();
}

Session::~Session() {
  DropToolHost();
  page_.Close();
}

void Session::ResetSelection() {
  selection_ =
      std::make_unique<Selection>(Selection::Everything(document_.width, document_.height));
}

void Session::Remember(const std::string& label) {
  undo_.push_back(Snapshot{document_, selection_->mask(), label});
  if (!selection_->active()) undo_.back().mask.clear();
  if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
  redo_.clear();
}

void Session::Changed() {
  ++revision_;
  preview_.reset();
}

void Session::DropToolHost() {
  drawing_.reset();
  scratchSelection_.reset();
  gestureDown_ = false;
}

Reply Session::Busy() const {
  return Reply::Error(409, "a " + job_->kind() + " is still running (job " +
                               std::to_string(job_->id()) + "); wait for it or cancel it");
}

std::optional<Reply> Session::NeedsPicture() const {
  if (job_ && job_->running()) return Busy();
  if (!HasPicture())
    return Reply::Error(409, "there is no picture yet: open a file or make a new one");
  return std::nullopt;
}

std::optional<Reply> Session::NeedsKind(PluginKindName kind) const {
  if (!chosen_ || chosen_->kind != kind) {
    return Reply::Error(409, std::string("choose a ") + KindName(kind) + " in the palette first");
  }
  return std::nullopt;
}

const PluginDescription* Session::FindPluginByClsid(const std::string& clsid) const {
  for (const PluginDescription& p : *plugins_) {
    if (p.registration.clsidString == clsid || p.registration.progId == clsid) return &p;
  }
  return nullptr;
}

// ---- answers ---------------------------------------------------------------------------

Reply Session::DocumentJson() const {
  JsonText json;
  json.BeginObject().Key("session").String(id_);
  json.Key("path").String(path_);
  json.Key("width").Number(document_.width).Key("height").Number(document_.height);
  json.Key("frame").Number(frame_).Key("layer").Number(layer_);
  json.Key("revision").Number(revision_);
  json.Key("frames").BeginArray();
  for (const Frame& f : document_.frames) {
    json.BeginObject().Key("name").String(WideToUtf8(f.name));
    json.Key("durationMs").Real(static_cast<double>(f.duration) / 1e6).EndObject();
  }
  json.EndArray();
  json.Key("layers").BeginArray();
  for (const LayerProperties& l : document_.layers) json.String(WideToUtf8(l.name));
  json.EndArray();
  json.Key("undo").BeginArray();
  for (const Snapshot& s : undo_) json.String(s.label);
  json.EndArray();
  json.Key("redo").BeginArray();
  for (const Snapshot& s : redo_) json.String(s.label);
  json.EndArray();
  json.Key("chosen");
  if (chosen_) {
    json.BeginObject().Key("clsid").String(chosen_->registration.clsidString);
    json.Key("name").String(DisplayName(*chosen_)).Key("kind").String(KindName(chosen_->kind));
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("brush").String(brushName_);
  json.Key("mode").String(mode_ == DrawMode::kSelect ? "select"
                          : mode_ == DrawMode::kPath ? "path"
                                                     : "draw");
  json.Key("paint").String(ColourText(colors_.paint));
  json.Key("alternate").String(ColourText(colors_.alternate));
  const RECT bounds = selection_->Bounds();
  json.Key("selection").BeginObject().Key("active").Bool(selection_->active());
  json.Key("bounds").BeginArray().Number(bounds.left).Number(bounds.top).Number(bounds.right);
  json.Number(bounds.bottom).EndArray().EndObject();
  json.Key("preview").Bool(preview_.has_value());
  json.EndObject();
  return Reply::Json(json.str());
}

Reply Session::FramePng(const Fields& fields) const {
  if (!HasPicture()) return Reply::Error(409, "there is no picture yet");
  const int64_t frame = fields.IntOr("frame", frame_);
  if (frame < 0 || frame >= document_.frameCount()) {
    return Reply::Error(404, "there is no frame " + std::to_string(frame));
  }
  return Reply::Png(PngOfImage(document_.Composite(static_cast<int32_t>(frame))));
}

Reply Session::SelectionPng() const {
  Image overlay(selection_->width(), selection_->height());
  if (selection_->active()) {
    for (int32_t y = 0; y < overlay.height; ++y) {
      for (int32_t x = 0; x < overlay.width; ++x) {
        // Covered pixels are tinted; the page draws this over the picture.
        const uint16_t coverage = Widen(selection_->at(x, y));
        overlay.at(x, y) = Pixel64{65535, 32768, 0, static_cast<uint16_t>(coverage / 3)};
      }
    }
  }
  return Reply::Png(PngOfImage(overlay));
}

Reply Session::PreviewPng() const {
  if (!preview_) return Reply::Error(404, "there is no preview; ask for one first");
  return Reply::Png(PngOfImage(*preview_));
}

Reply Session::PagePng() const {
  if (!page_.open()) return Reply::Error(404, "no option page is open");
  return Reply::Png(page_.Png());
}

Reply Session::PageJson() const {
  JsonText json;
  json.BeginObject();
  json.Key("open").Bool(page_.open());
  json.Key("width").Number(page_.width()).Key("height").Number(page_.height());
  json.Key("changes").Number(page_.changes());
  if (chosen_) json.Key("plugin").String(DisplayName(*chosen_));
  json.Key("controls").BeginArray();
  for (const PageControl& c : page_.Controls()) {
    json.BeginObject().Key("id").Number(c.id).Key("class").String(c.className);
    json.Key("text").String(c.text);
    json.Key("rect").BeginArray().Number(c.rect.left).Number(c.rect.top).Number(c.rect.right);
    json.Number(c.rect.bottom).EndArray();
    json.Key("enabled").Bool(c.enabled).Key("focused").Bool(c.focused);
    if (c.swatch) json.Key("swatch").Bool(true);
    if (!c.items.empty()) {
      json.Key("items").BeginArray();
      for (const std::string& item : c.items) json.String(item);
      json.EndArray().Key("selected").Number(c.selected);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("settings").BeginArray();
  const SettingList settings = page_.Settings();
  for (uint32_t i = 0; i < settings.size(); ++i) WriteSetting(json, i, settings[i]);
  json.EndArray();
  json.EndObject();
  return Reply::Json(json.str());
}

Reply Session::JobJson() const {
  JsonText json;
  json.BeginObject();
  if (!job_) {
    json.Key("job").Null();
  } else {
    json.Key("job").BeginObject().Key("id").Number(job_->id()).Key("kind").String(job_->kind());
    json.Key("state").String(JobStateName(job_->state()));
    json.Key("progress").Real(job_->progress());
    json.Key("error").String(job_->error()).EndObject();
  }
  json.Key("revision").Number(revision_).EndObject();
  return Reply::Json(json.str());
}

// ---- documents and files -------------------------------------------------------------

Reply Session::NewPicture(const Fields& fields) {
  if (job_ && job_->running()) return Busy();
  std::string error;
  int64_t width = 0, height = 0;
  if (!fields.Int("width", width, error) || !fields.Int("height", height, error)) {
    return Reply::Error(400, error);
  }
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
    return Reply::Error(400, "a picture is 1 to " + std::to_string(kMaxPictureSide) +
                                 " pixels a side, not " + std::to_string(width) + "x" +
                                 std::to_string(height));
  }
  Pixel64 fill{65535, 65535, 65535, 65535};
  if (fields.Has("fill") && !ParseColour(fields.Get("fill"), fill, error)) {
    return Reply::Error(400, "fill: " + error);
  }
  if (HasPicture()) Remember("new picture");
  document_ = Document::SinglePicture(
      Image(static_cast<int32_t>(width), static_cast<int32_t>(height), fill));
  frame_ = layer_ = 0;
  path_.clear();
  ResetSelection();
  DropToolHost();
  Changed();
  return DocumentJson();
}

Reply Session::Open(const Fields& fields) {
  if (job_ && job_->running()) return Busy();
  const std::string path = fields.Get("path");
  if (path.empty()) return Reply::Error(400, "name the file to open ('path')");
  auto document = std::make_shared<Document>();
  return StartJob(
      "open",
      [path, document](const std::function<bool(double)>& report) {
        ImportOptions options;
        JobMeter meter(report);
        options.progress = meter.meter();
        Status status = ImportFile(path, options, *document);
        if (status.ok && (document->frames.empty() || document->layers.empty())) {
          status = Status::Error(path + " holds no picture");
        }
        return status;
      },
      [path, document](Session& session, const Status&, bool) {
        if (session.HasPicture()) session.Remember("open " + path);
        session.document_ = std::move(*document);
        session.frame_ = session.layer_ = 0;
        session.path_ = path;
        session.ResetSelection();
        session.DropToolHost();
        session.Changed();
      });
}

Reply Session::Save(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  const std::string path = fields.Get("path");
  if (path.empty()) return Reply::Error(400, "name the file to save ('path')");
  auto document = std::make_shared<Document>(document_);
  std::optional<CLSID> pageFilter;
  SettingList pageSettings;
  if (chosen_ && chosen_->kind == PluginKindName::kExport) {
    pageFilter = chosen_->registration.clsid;
    pageSettings = page_.Settings();
  }
  return StartJob(
      "save",
      [path, document, pageFilter, pageSettings](const std::function<bool(double)>& report) {
        JobMeter meter(report);
        Status status = ExportWithPage(*document, path, pageFilter, pageSettings, meter.meter());
        return status;
      },
      [path](Session& session, const Status& status, bool) {
        if (status.ok) session.path_ = path;
      });
}

Reply Session::StartJob(const std::string& kind,
                        std::function<Status(const std::function<bool(double)>&)> work,
                        std::function<void(Session&, const Status&, bool)> finish) {
  if (job_ && job_->running()) return Busy();
  job_ = std::make_unique<BackgroundJob>(nextJob_++, kind);
  std::weak_ptr<Session> self = weak_from_this();
  const int id = job_->id();
  job_->Start(std::move(work), post_, [self, id, finish](const Status& status, bool cancelled) {
    // The page may have gone (its session closed) while the job worked.
    std::shared_ptr<Session> session = self.lock();
    if (!session || !session->job_ || session->job_->id() != id) return;
    if (status.ok && !cancelled) finish(*session, status, cancelled);
    session->job_->Settle(status, cancelled);
  });
  JsonText json;
  json.BeginObject().Key("job").Number(id).Key("kind").String(kind).EndObject();
  return Reply::Json(json.str());
}

Reply Session::CancelJob() {
  if (!job_ || !job_->running()) return Reply::Error(409, "no job is running");
  job_->Cancel();
  return JobJson();
}

// ---- the palette and pages ------------------------------------------------------------

Reply Session::Choose(const Fields& fields) {
  if (job_ && job_->running()) return Busy();
  const PluginDescription* plugin = FindPluginByClsid(fields.Get("clsid"));
  if (!plugin)
    return Reply::Error(404, "no plug-in is registered as '" + fields.Get("clsid") + "'");
  ComPtr<IPluginOptions> object;
  HRESULT hr = CreatePlugin(plugin->registration.clsid, IID_IPluginOptions, object.put_void());
  if (FAILED(hr) || !object) {
    return Reply::Error(500, DisplayName(*plugin) + ": cannot create it (" + HexOf(hr) + ")");
  }
  if (plugin->kind == PluginKindName::kTool) {
    const std::string mode = fields.Has("mode") ? fields.Get("mode") : "draw";
    mode_ = mode == "select" ? DrawMode::kSelect
            : mode == "path" ? DrawMode::kPath
                             : DrawMode::kDraw;
    HostContext context{};
    context.category = static_cast<uint32_t>(mode_);
    object->SetHostContext(&context);
  } else if (plugin->kind == PluginKindName::kBrush) {
    HostContext context{};
    context.category = kBrushCategory;
    object->SetHostContext(&context);
  }
  page_.Close();
  DropToolHost();
  preview_.reset();
  chosen_ = *plugin;
  object_ = object;
  if (plugin->kind == PluginKindName::kBrush) {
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
  input.x = static_cast<int>(fields.IntOr("x", 0));
  input.y = static_cast<int>(fields.IntOr("y", 0));
  input.delta = static_cast<int>(fields.IntOr("delta", 0));
  input.key = static_cast<int>(fields.IntOr("key", 0));
  input.keyUp = fields.Flag("keyUp");
  input.shift = fields.Flag("shift");
  input.ctrl = fields.Flag("ctrl");
  input.index = static_cast<int>(fields.IntOr("index", -1));
  std::string error;
  if (input.kind == "color" && !ParseColour(fields.Get("color"), input.color, error)) {
    return Reply::Error(400, "color: " + error);
  }
  if (!page_.Deliver(input, error)) return Reply::Error(400, error);
  return PageJson();
}

// ---- tools ----------------------------------------------------------------------------

Status Session::OpenTool(DrawMode mode) {
  if (drawing_ && drawingRevision_ == revision_) return Status{};
  DropToolHost();
  if (!brush_) {
    PluginDescription round;
    Status status = FindPlugin("TALIX.BMPRoundPF", round);
    if (!status.ok) return status;
    HRESULT hr = CreatePlugin(round.registration.clsid, IID_IBitmapPixelFilter, brush_.put_void());
    if (FAILED(hr) || !brush_) return Status::Error("cannot create the Round brush");
    HostContext context{};
    context.category = kBrushCategory;
    brush_->SetHostContext(&context);
  }
  Selection* target = selection_.get();
  if (mode != DrawMode::kSelect) {
    // Drawing does not clip to the selection (as kelvane draw draws); the tool gets a
    // selection of its own to build nothing into.
    scratchSelection_ = std::make_unique<Selection>(document_.width, document_.height);
    target = scratchSelection_.get();
  }
  drawing_ = std::make_unique<DrawingHost>(CurrentLayer(), *target);
  drawing_->SetMode(mode);
  drawing_->SetBrush(static_cast<IBitmapPixelFilter*>(brush_.get()));
  drawing_->SetTool(static_cast<IBitmapTool*>(object_.get()));
  drawing_->canvas().SetColors(colors_);
  drawing_->canvas().SetAntialias(true);
  drawingRevision_ = revision_;
  return Status{};
}

Reply Session::ToolReply(HRESULT hr, const std::string& step) const {
  JsonText json;
  json.BeginObject().Key("step").String(step).Key("status").String(HexOf(hr));
  json.Key("ok").Bool(SUCCEEDED(hr));
  if (drawing_) {
    CanvasServices& services = drawing_->canvas().services();
    // The tools write their texts in the ANSI code page (the degree sign is 0xB0).
    json.Key("prompt").String(AnsiToUtf8(services.prompt()));
    json.Key("info").String(AnsiToUtf8(services.info()));
    json.Key("preview").BeginArray();
    if (drawing_->site().previewShown()) {
      const int32_t height = document_.height;
      for (const PathSegment& s : drawing_->site().preview()) {
        // Fixed point in the canvas frame to picture pixels (y down).
        auto px = [](int32_t v) { return static_cast<double>(v) / kFixedOne; };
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
  for (const std::string& g : gesture_) gesture += (gesture.empty() ? "" : "; ") + g;
  json.Key("gesture").String(gesture);
  if (zoomFactor_ != 1.0) json.Key("zoomBy").Real(zoomFactor_);
  if (cursor_ >= 0) {
    const CursorPicture& c = cursors_.at(cursor_);
    json.Key("cursor").Number(cursor_);
    json.Key("hotSpot").BeginArray().Number(c.hotX).Number(c.hotY).EndArray();
  }
  json.Key("paint").String(ColourText(colors_.paint));
  json.Key("alternate").String(ColourText(colors_.alternate));
  json.Key("revision").Number(revision_).EndObject();
  return Reply::Json(json.str());
}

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
  if (!fields.Int("x", x, error) || !fields.Int("y", y, error)) return Reply::Error(400, error);
  int32_t flags = 0;
  if (fields.Flag("shift")) flags |= kKeyShift;
  if (fields.Flag("ctrl")) flags |= kKeyCtrl;
  if (fields.Flag("alt")) flags |= kKeyAlt;
  if (fields.Flag("right")) flags |= kRightButton;
  if (kind == "cancel") flags |= kCancelGesture;

  if (kind == "down") {
    // The tool works with what its page shows now.
    const SettingList settings = page_.Settings();
    if (!settings.empty()) object_->SetSettings(settings.data(), settings.size(), FALSE);
    Remember(DisplayName(*chosen_));
    if (mode_ == DrawMode::kSelect && !selection_->active()) {
      // Starting a selection from "everything": the tool's shape is the new selection.
      selection_ = std::make_unique<Selection>(document_.width, document_.height);
      DropToolHost();
    }
    Status status = OpenTool(mode_);
    if (!status.ok) {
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
  if (!drawing_) return Reply::Error(409, "the tool is not ready; send 'down' first");
  auto* tool = static_cast<IBitmapTool*>(object_.get());
  Canvas& canvas = drawing_->canvas();
  ToolSite& site = drawing_->site();
  if (fields.Has("zoom"))
    site.SetZoom(std::clamp(fields.IntOr("zoom", 100), int64_t{3}, int64_t{3200}) / 100.0);
  const int32_t height = document_.height;
  // The same calls, in the same order, as a whole gesture gets from kelvane draw.
  int32_t point[2] = {
      std::clamp(static_cast<int32_t>(x), kMinToolPixel, kMaxToolPixel),
      std::clamp(FlipRow(static_cast<int32_t>(y), height), kMinToolPixel, kMaxToolPixel)};
  int32_t second[2] = {point[0], point[1]};
  std::string step = (kind == "cancel" ? std::string("up") : kind) + " " + std::to_string(x) + "," +
                     std::to_string(y);
  if (flags & kKeyShift) step += " shift";
  if (flags & kKeyCtrl) step += " ctrl";
  if (flags & kKeyAlt) step += " alt";
  if (flags & kRightButton) step += " right";
  if (kind == "cancel") step += " cancel";
  const double zoomBefore = canvas.zoom();
  site.BeginOperation();
  HRESULT hr = S_OK;
  if (kind == "down") {
    site.BeginGesture();
    hr = tool->ButtonDown(&canvas, &site, point, second, flags);
    gestureDown_ = true;
  } else if (kind == "move") {
    if (gestureDown_) {
      hr = tool->MouseMove(&canvas, &site, point, second, flags);
    } else {
      HCURSOR cursor = nullptr;
      tool->QueryCursor(&canvas, &site, point, second, flags, static_cast<int32_t>(mode_), &cursor);
      RememberCursor(cursor);
    }
  } else {
    if (point[0] != lastPoint_[0] || point[1] != lastPoint_[1]) {
      int32_t moved[2] = {point[0], point[1]};
      hr = tool->MouseMove(&canvas, &site, moved, second, flags & ~kCancelGesture);
      site.BeginOperation();
    }
    if (SUCCEEDED(hr)) hr = tool->ButtonUp(&canvas, &site, point, second, flags);
    if (flags & kCancelGesture) site.CancelGesture();
    site.EndGesture();
    gestureDown_ = false;
  }
  lastPoint_[0] = point[0];
  lastPoint_[1] = point[1];
  if (kind != "move" || gestureDown_) gesture_.push_back(step);
  if (kind == "up" || kind == "cancel" || (kind == "move" && gestureDown_)) {
    // Tools draw while dragging too; every step may have changed the picture.
    ++revision_;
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
    const std::vector<uint8_t> mask =
        selection_->active() ? selection_->mask() : std::vector<uint8_t>();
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
  if (drawing_) drawing_->canvas().SetColors(colors_);
  return DocumentJson();
}

void Session::RememberCursor(HCURSOR cursor) {
  int width = 0, height = 0, hotX = 0, hotY = 0;
  const uint32_t* pixels = nullptr;
  UINT id = 0;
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
  auto found = cursors_.find(static_cast<int>(fields.IntOr("id", -1)));
  if (found == cursors_.end()) return Reply::Error(404, "no tool has shown that cursor");
  return Reply::Png(found->second.png);
}

// ---- filters, transitions, selection modifiers ----------------------------------------

Reply Session::Preview(const Fields& fields) {
  (void)fields;
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kColorFilter)) return *refused;
  auto image = std::make_shared<Image>(CurrentLayer());
  auto selection = std::make_shared<Selection>(*selection_);
  auto settings = std::make_shared<SettingList>(page_.Settings());
  const CLSID clsid = chosen_->registration.clsid;
  const CanvasColors colors = colors_;
  const bool alternate = fields.Flag("alternate");
  auto work = [image, selection, settings, clsid, colors,
               alternate](const std::function<bool(double)>& report) {
    ColorFilterJob job;
    job.clsid = clsid;
    job.create = RegisteredFilterFactory(clsid);
    job.flags = alternate ? 1u : 0u;
    if (!settings->empty()) job.settings = settings.get();
    ApplyOptions options;
    options.colors = colors;
    if (selection->active()) options.selection = selection.get();
    options.progress = report;
    return ApplyColorFilter(job, *image, options);
  };
  return StartJob("preview", work,
                  [image](Session& session, const Status&, bool) { session.preview_ = *image; });
}

Reply Session::ApplyFilter(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kColorFilter)) return *refused;
  auto image = std::make_shared<Image>(CurrentLayer());
  auto selection = std::make_shared<Selection>(*selection_);
  auto settings = std::make_shared<SettingList>(page_.Settings());
  const CLSID clsid = chosen_->registration.clsid;
  const CanvasColors colors = colors_;
  const bool alternate = fields.Flag("alternate");
  const std::string label = DisplayName(*chosen_);
  const int32_t frame = frame_, layer = layer_;
  auto work = [image, selection, settings, clsid, colors,
               alternate](const std::function<bool(double)>& report) {
    ColorFilterJob job;
    job.clsid = clsid;
    job.create = RegisteredFilterFactory(clsid);
    job.flags = alternate ? 1u : 0u;
    if (!settings->empty()) job.settings = settings.get();
    ApplyOptions options;
    options.colors = colors;
    if (selection->active()) options.selection = selection.get();
    options.progress = report;
    return ApplyColorFilter(job, *image, options);
  };
  return StartJob("apply", work,
                  [image, label, frame, layer](Session& session, const Status&, bool) {
                    session.Remember(label);
                    session.document_.frames[frame].layers[layer] = *image;
                    session.Changed();
                  });
}

Reply Session::TransitionPreview(const Fields& fields) {
  if (!HasPicture()) return Reply::Error(409, "there is no picture yet");
  if (auto refused = NeedsKind(PluginKindName::kTransition)) return *refused;
  const int64_t from = fields.IntOr("from", frame_);
  const int64_t to = fields.IntOr("to", frame_ + 1);
  if (from < 0 || to < 0 || from >= document_.frameCount() || to >= document_.frameCount()) {
    return Reply::Error(
        404, "the document has frames 0 to " + std::to_string(document_.frameCount() - 1));
  }
  const double progress =
      std::clamp(fields.IntOr("progress", 500), int64_t{0}, int64_t{1000}) / 1000.0;
  ComPtr<ITransition> transition;
  Status status = CreateEffect(chosen_->registration.clsid, page_.Settings(), transition);
  Image out;
  if (status.ok) {
    status = TransitionFrame(transition.get(), document_.Composite(static_cast<int32_t>(from)),
                             document_.Composite(static_cast<int32_t>(to)),
                             static_cast<float>(progress), out);
  }
  if (!status.ok) return Reply::Error(500, DisplayName(*chosen_) + ": " + status.message);
  return Reply::Png(PngOfImage(out));
}

Reply Session::Transition(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kTransition)) return *refused;
  std::string error;
  int64_t from = 0, to = 0, frames = 0;
  if (!fields.Int("from", from, error) || !fields.Int("to", to, error) ||
      !fields.Int("frames", frames, error)) {
    return Reply::Error(400, error);
  }
  if (from < 0 || to <= from || to >= document_.frameCount()) {
    return Reply::Error(400, "a transition runs from a frame to a later one, within frames 0 to " +
                                 std::to_string(document_.frameCount() - 1));
  }
  if (frames < 2 || frames > kMaxTransitionFrames) {
    return Reply::Error(400, "a transition makes 2 to " + std::to_string(kMaxTransitionFrames) +
                                 " frames, its first the start and its last the end");
  }
  auto start = std::make_shared<Image>(document_.Composite(static_cast<int32_t>(from)));
  auto end = std::make_shared<Image>(document_.Composite(static_cast<int32_t>(to)));
  auto settings = std::make_shared<SettingList>(page_.Settings());
  auto made = std::make_shared<std::vector<Image>>();
  const CLSID clsid = chosen_->registration.clsid;
  const std::string name = DisplayName(*chosen_);
  auto work = [start, end, settings, made, clsid, frames,
               name](const std::function<bool(double)>& report) {
    ComPtr<ITransition> transition;
    Status status = CreateEffect(clsid, *settings, transition);
    for (int64_t i = 0; status.ok && i < frames; ++i) {
      const float progress = static_cast<float>(static_cast<double>(i) / (frames - 1));
      Image image;
      status = TransitionFrame(transition.get(), *start, *end, progress, image);
      made->push_back(std::move(image));
      if (!report(static_cast<double>(i + 1) / frames)) return Status::Error("cancelled");
    }
    if (!status.ok) return Status::Error(name + ": " + status.message);
    return status;
  };
  return StartJob(
      "transition", work, [made, from, to, name](Session& session, const Status&, bool) {
        session.Remember(name);
        Document& d = session.document_;
        std::vector<Frame> frames(d.frames.begin(), d.frames.begin() + from);
        for (Image& image : *made) {
          Frame f;
          f.layers.assign(static_cast<size_t>(d.layerCount()), Image(d.width, d.height));
          f.layers[0] = std::move(image);
          frames.push_back(std::move(f));
        }
        frames.insert(frames.end(), d.frames.begin() + to + 1, d.frames.end());
        d.frames = std::move(frames);
        d.documentClass = 2;
        d.flags |= kDocumentSeveralFrames;
        session.frame_ = static_cast<int32_t>(from);
        session.DropToolHost();
        session.Changed();
      });
}

Reply Session::ModifySelection(const Fields& fields) {
  (void)fields;
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kSelection)) return *refused;
  if (!selection_->active()) return Reply::Error(409, "there is no selection to change");
  auto work_selection = std::make_shared<Selection>(*selection_);
  auto settings = std::make_shared<SettingList>(page_.Settings());
  const CLSID clsid = chosen_->registration.clsid;
  const std::string name = DisplayName(*chosen_);
  auto work = [work_selection, settings, clsid, name](const std::function<bool(double)>& report) {
    ComPtr<ISelectionModifier> modifier;
    Status status = CreateEffect(clsid, *settings, modifier);
    if (!status.ok) return Status::Error(name + ": " + status.message);
    work_selection->SetProgressHandler([&report](float f) { return report(f); });
    const HRESULT hr = modifier->Apply(work_selection.get());
    work_selection->SetProgressHandler({});
    if (hr == E_ABORT) return Status::Error(name + ": cancelled");
    if (FAILED(hr)) return Status::Error(name + ": the modifier failed (" + HexOf(hr) + ")");
    return Status{};
  };
  return StartJob("select", work, [work_selection, name](Session& session, const Status&, bool) {
    session.Remember(name);
    *session.selection_ = *work_selection;
    session.DropToolHost();
    session.Changed();
  });
}

Reply Session::SelectAll(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  const std::string what = fields.Get("what");
  if (what != "all" && what != "none" && what != "invert") {
    return Reply::Error(400, "select all, none or invert, not '" + what + "'");
  }
  Remember("select " + what);
  if (what == "invert" && selection_->active()) {
    Selection inverted(document_.width, document_.height);
    for (int32_t y = 0; y < document_.height; ++y) {
      for (int32_t x = 0; x < document_.width; ++x) {
        inverted.set(x, y, static_cast<uint8_t>(255 - selection_->at(x, y)));
      }
    }
    *selection_ = std::move(inverted);
  } else if (what == "none" || what == "invert") {
    *selection_ = Selection(document_.width, document_.height);
  } else {
    ResetSelection();
  }
  DropToolHost();
  Changed();
  return DocumentJson();
}

// ---- history and frames ---------------------------------------------------------------

Reply Session::Undo() {
  if (job_ && job_->running()) return Busy();
  if (gestureDown_) return Reply::Error(409, "finish the gesture first");
  if (undo_.empty()) return Reply::Error(409, "there is nothing to undo");
  Snapshot now{document_, selection_->active() ? selection_->mask() : std::vector<uint8_t>(),
               undo_.back().label};
  Snapshot back = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(now));
  document_ = std::move(back.document);
  ResetSelection();
  if (!back.mask.empty() && back.mask.size() == selection_->mask().size()) {
    Selection restored(document_.width, document_.height);
    for (int32_t y = 0; y < document_.height; ++y) {
      for (int32_t x = 0; x < document_.width; ++x) {
        restored.set(x, y, back.mask[static_cast<size_t>(y) * document_.width + x]);
      }
    }
    *selection_ = std::move(restored);
  }
  frame_ = std::min(frame_, document_.frameCount() - 1);
  layer_ = std::min(layer_, document_.layerCount() - 1);
  DropToolHost();
  Changed();
  return DocumentJson();
}

Reply Session::Redo() {
  if (job_ && job_->running()) return Busy();
  if (gestureDown_) return Reply::Error(409, "finish the gesture first");
  if (redo_.empty()) return Reply::Error(409, "there is nothing to redo");
  Snapshot forward = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(Snapshot{document_,
                           selection_->active() ? selection_->mask() : std::vector<uint8_t>(),
                           forward.label});
  document_ = std::move(forward.document);
  ResetSelection();
  if (!forward.mask.empty()) {
    Selection restored(document_.width, document_.height);
    for (int32_t y = 0; y < document_.height; ++y) {
      for (int32_t x = 0; x < document_.width; ++x) {
        restored.set(x, y, forward.mask[static_cast<size_t>(y) * document_.width + x]);
      }
    }
    *selection_ = std::move(restored);
  }
  frame_ = std::max(0, std::min(frame_, document_.frameCount() - 1));
  layer_ = std::max(0, std::min(layer_, document_.layerCount() - 1));
  DropToolHost();
  Changed();
  return DocumentJson();
}

Reply Session::FrameOp(const Fields& fields) {
  if (auto refused = NeedsPicture()) return *refused;
  if (gestureDown_) return Reply::Error(409, "finish the gesture first");
  const std::string op = fields.Get("op");
  const int64_t frame = fields.IntOr("frame", frame_);
  if (frame < 0 || frame >= document_.frameCount()) {
    return Reply::Error(404, "there is no frame " + std::to_string(frame) + " (the document has " +
                                 std::to_string(document_.frameCount()) + ")");
  }
  const auto f = static_cast<size_t>(frame);
  if (op == "select") {
    const int64_t layer = fields.IntOr("layer", layer_);
    if (layer < 0 || layer >= document_.layerCount()) {
      return Reply::Error(404, "there is no layer " + std::to_string(layer));
    }
    frame_ = static_cast<int32_t>(frame);
    layer_ = static_cast<int32_t>(layer);
  } else if (op == "add") {
    Remember("add frame");
    Frame copy = document_.frames[f];
    document_.frames.insert(document_.frames.begin() + static_cast<std::ptrdiff_t>(f) + 1,
                            std::move(copy));
    document_.documentClass = 2;
    document_.flags |= kDocumentSeveralFrames;
    frame_ = static_cast<int32_t>(frame + 1);
  } else if (op == "delete") {
    if (document_.frameCount() == 1) return Reply::Error(409, "the last frame stays");
    Remember("delete frame");
    document_.frames.erase(document_.frames.begin() + static_cast<std::ptrdiff_t>(f));
    frame_ = std::min(frame_, document_.frameCount() - 1);
  } else if (op == "duration") {
    std::string error;
    int64_t ms = 0;
    if (!fields.Int("ms", ms, error)) return Reply::Error(400, error);
    if (ms < 1 || ms > 3600000) return Reply::Error(400, "a frame lasts 1 ms to an hour");
    Remember("frame duration");
    document_.frames[f].duration = ms * 1000000;
  } else {
    return Reply::Error(400,
                        "a frame operation is select, add, delete or duration, not '" + op + "'");
  }
  DropToolHost();
  Changed();
  return DocumentJson();
}

}  // namespace kelv::host::studio
