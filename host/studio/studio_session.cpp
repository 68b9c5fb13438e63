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
#include "host/json_writer.h"
#include "host/setting_text.h"
#include "host/studio/png_bytes.h"
#include "host/studio/session_support.h"
#include "host/transition_host.h"
#include "server/interface_ids.h"
#include "win32/crt.h"
#include "win32/resources.h"

namespace kelv::host::studio {
namespace {

// How many steps back undo reaches; each holds a whole document, so the steps of a long
// animation are also held to a memory budget (the latest step is always kept).
constexpr size_t kUndoDepth = 40;
// Whichever limit is met first trims the history. With 8-byte pixels, a 1920x1080 layer takes
// 16,588,800 bytes, so 40 one-layer steps fit, while a document of two such layers keeps 32.
constexpr size_t kUndoBytes = size_t{1} << 30;

// Counts layer pixels only. Names and other properties are left out, so the result is an estimate
// for the undo budget, not an exact size.
size_t BytesOf(const Document& document) {
  size_t bytes = 0;
  for (const Frame& frame : document.frames) {
    for (const Image& layer : frame.layers) bytes += layer.pixels.size() * sizeof(Pixel64);
  }
  return bytes;
}
// Held as 64 bits so that a requested side is compared before it is narrowed to int32_t. It limits
// new pictures; Open does not check against it.
constexpr int64_t kMaxPictureSide = 16384;

// The type decides which member of the setting is read. Bytes are reported by their count alone,
// and a type without a case is written as "empty" with no value.
void WriteSetting(JsonWriter& json, uint32_t index, const SettingValue& r) {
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
      // The length comes from count, so the text needs no terminator; a null pointer is written as
      // an empty string.
      json.Key("type").String("text").Key("value").String(
          r.text.chars ? WideToUtf8(std::u16string_view(r.text.chars, r.text.count)) : "");
      break;
    case kSettingBytes:
      json.Key("type").String("bytes").Key("count").Number(r.bytes.count);
      break;
    default:
      json.Key("type").String("empty");
  }
  // Just the lowest bit of enabled counts: 3 is written as true and 2 as false.
  json.Key("enabled").Bool((r.enabled & 1) != 0).EndObject();
}

// Writes the document through the export filter of the path's extension; a page open
// for that very filter gives its settings (option and format page), else the filter's
// own are used, as kelvane convert does.
Status ExportWithPage(const Document& document, const std::string& path,
                      const std::optional<CLSID>& pageFilter, const SettingList& pageSettings,
                      ProgressMeter* meter) {
  // The filter is created even when the page's settings end up unused, because its class id is
  // needed to tell whether the page belongs to it.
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
  // The page's settings are offered only when there are as many as the filter itself reports. With
  // 5 on the page and 4 in the filter, null is passed instead.
  status = ChooseExportSettings(own, own.size() == pageSettings.size() ? &pageSettings : nullptr,
                                ConvertOptions{}, caps, exporter.name, chosen);
  if (!status.ok) return status;
  // The chosen settings and the document class are given to this same filter object before
  // WriteDocument uses it; a newly created filter would not have them.
  filter->ApplySettings(chosen.data(), static_cast<int32_t>(chosen.size()), 0);
  filter->SetDocumentClass(document.documentClass);
  return WriteDocument(filter.get(), exporter.name, document, path, meter);
}

// Progress of a file filter passed on to a job: the filter's reports reach the job (on
// the job's thread), and cancelling the job cancels the filter's work.
class JobMeter {
 public:
  // The listener keeps a reference to report, not a copy, so report must outlive this object. The
  // jobs below meet this by making the meter a local inside the function that receives report.
  explicit JobMeter(const std::function<bool(double)>& report) {
    meter_.SetListener(
        [&report](float fraction) { return report(std::clamp(fraction, 0.0f, 1.0f)); });
  }
  ProgressMeter* meter() { return &meter_; }

 private:
  ProgressMeter meter_;
};

}  // namespace

// The cast matters because HRESULT is signed and %X takes an unsigned value: E_FAIL becomes
// "0x80004005". That is 10 characters and the terminator, which fits the buffer.
std::string HexOf(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

// Writes red, green, blue and then alpha, two hexadecimal digits each, so alpha comes last.
std::string ColourText(const Pixel64& p) {
  char text[16];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", Narrow(p.red), Narrow(p.green),
                Narrow(p.blue), Narrow(p.alpha));
  return text;
}

// JsonQuote supplies the quotation marks and escapes the message, so a path with backslashes or
// quotes in it still gives valid JSON.
Reply Reply::Error(int status, const std::string& message) {
  return Reply{status, "application/json", "{\"error\":" + JsonQuote(message) + "}"};
}

// On failure out keeps its former value and error holds text fit for a reply. No range is checked
// here; callers do that.
bool Fields::Int(const std::string& name, int64_t& out, std::string& error) const {
  if (!Has(name)) {
    error = "the request has no '" + name + "'";
    return false;
  }
  const std::string text = Get(name);
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // Parsing must use up the whole text: "12px" stops at the p and is refused. Empty text needs its
  // own test, since there end already points at the terminator and the value would pass as 0.
  if (text.empty() || *end != 0) {
    error = "'" + name + "' must be a whole number, not '" + text + "'";
    return false;
  }
  out = value;
  return true;
}

// A malformed field gives the fallback just as an absent one does, and the message is dropped, so
// "frame=abc" means the current frame.
int64_t Fields::IntOr(const std::string& name, int64_t fallback) const {
  int64_t value = 0;
  std::string ignored;
  return Int(name, value, ignored) ? value : fallback;
}

Session::Session(std::string id, std::function<void(std::function<void()>)> post,
                 const std::vector<PluginDescription>* plugins)
    : id_(std::move(id)), post_(std::move(post)), plugins_(plugins) {
  // The other methods use selection_ without a null check, so it has to exist even before there is
  // a picture.
  ResetSelection();
}

// The drawing host goes first, then the page closes while object_ and document_ still exist;
// members are released only after this body has run.
Session::~Session() {
  DropToolHost();
  page_.Close();
}

// Sizes the selection from document_, so it must be called after the document has been replaced,
// never before.
void Session::ResetSelection() {
  selection_ =
      std::make_unique<Selection>(Selection::Everything(document_.width, document_.height));
}

// Call this before changing the document, since it copies the state as it stands. A new step also
// empties redo_, because the undone steps no longer follow from the present document.
void Session::Remember(const std::string& label) {
  undo_.push_back(Snapshot{document_, selection_->mask(), label});
  // An empty mask stands for "no active selection" and saves a byte per pixel; Restore reads it
  // the same way.
  if (!selection_->active()) undo_.back().mask.clear();
  redo_.clear();
  size_t bytes = 0;
  for (const Snapshot& step : undo_) bytes += BytesOf(step.document) + step.mask.size();
  // The oldest steps go first, and the size test keeps the newest one even if it alone is over the
  // budget. A 41st step pushes out the first.
  while (undo_.size() > 1 && (undo_.size() > kUndoDepth || bytes > kUndoBytes)) {
    bytes -= BytesOf(undo_.front().document) + undo_.front().mask.size();
    undo_.erase(undo_.begin());
  }
}

// Call this after a change. The higher revision tells the page that its pictures are out of date,
// and the preview is dropped because it was made from the earlier state.
void Session::Changed() {
  ++revision_;
  preview_.reset();
}

// Also ends a gesture in progress. The drawing host is released before the scratch selection, the
// same order in which their declarations would destroy them.
void Session::DropToolHost() {
  drawing_.reset();
  scratchSelection_.reset();
  gestureDown_ = false;
}

// Reads job_ without a check, so call it only once a job is known to exist.
Reply Session::Busy() const {
  return Reply::Error(409, "a " + job_->kind() + " is still running (job " +
                               std::to_string(job_->id()) + "); wait for it or cancel it");
}

// An empty result means go ahead; otherwise the caller returns the reply as it is. A running job
// is reported before a missing picture.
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

// Accepts either the class id text or the program id, compared exactly, case included. The pointer
// leads into the shared plug-in list and is null when nothing matches.
const PluginDescription* Session::FindPluginByClsid(const std::string& clsid) const {
  for (const PluginDescription& p : *plugins_) {
    if (p.registration.clsidString == clsid || p.registration.progId == clsid) return &p;
  }
  return nullptr;
}

// ---- answers ---------------------------------------------------------------------------

Reply Session::DocumentJson() const {
  JsonWriter json(JsonLayout::kCompact);
  json.BeginObject().Key("session").String(id_);
  json.Key("path").String(path_);
  json.Key("width").Number(document_.width).Key("height").Number(document_.height);
  json.Key("frame").Number(frame_).Key("layer").Number(layer_);
  json.Key("revision").Number(revision_);
  json.Key("frames").BeginArray();
  for (const Frame& f : document_.frames) {
    json.BeginObject().Key("name").String(WideToUtf8(f.name));
    // Durations are stored in millionths of a millisecond: 40,000,000 is sent as 40. FrameOp
    // multiplies by the same factor on the way in.
    json.Key("durationMs").Real(static_cast<double>(f.duration) / 1e6).EndObject();
  }
  json.EndArray();
  json.Key("layers").BeginArray();
  for (const LayerProperties& l : document_.layers) json.String(WideToUtf8(l.name));
  json.EndArray();
  json.Key("undo").BeginArray();
  // Labels run from oldest to newest, so the last one is the step that undo takes next. The redo
  // list is read the same way.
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
  // The range is checked in 64 bits before the cast: 4294967296 narrowed first would turn into
  // frame 0 and be accepted.
  if (frame < 0 || frame >= document_.frameCount()) {
    return Reply::Error(404, "there is no frame " + std::to_string(frame));
  }
  return Reply::Png(PngOfImage(document_.Composite(static_cast<int32_t>(frame))));
}

Reply Session::SelectionPng() const {
  // The overlay has the selection's size; when no selection is active, no pixel is tinted.
  Image overlay(selection_->width(), selection_->height());
  if (selection_->active()) {
    for (int32_t y = 0; y < overlay.height; ++y) {
      for (int32_t x = 0; x < overlay.width; ++x) {
        // Covered pixels are tinted; the page draws this over the picture.
        const uint16_t coverage = Widen(selection_->at(x, y));
        // Alpha is a third of the coverage, 65535 giving 21845, so the picture stays visible under
        // the tint and soft edges fade out.
        overlay.at(x, y) = Pixel64{65535, 32768, 0, static_cast<uint16_t>(coverage / 3)};
      }
    }
  }
  return Reply::Png(PngOfImage(overlay));
}

// Changed clears the preview, so after an edit this answers 404 until a new one is made.
Reply Session::PreviewPng() const {
  if (!preview_) return Reply::Error(404, "there is no preview; ask for one first");
  return Reply::Png(PngOfImage(*preview_));
}

Reply Session::PagePng() const {
  if (!page_.open()) return Reply::Error(404, "no option page is open");
  return Reply::Png(page_.Png());
}

// Answers even when no page is open, with "open" false, so the page can ask without first
// checking.
Reply Session::PageJson() const {
  JsonWriter json(JsonLayout::kCompact);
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
    // A control without items gets neither "items" nor "selected", so the reader must treat both
    // as optional.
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

// A finished job stays in job_ until StartJob replaces it, so its final state and error can still
// be read. The revision comes along so that a polling page sees when an opened file has arrived.
Reply Session::JobJson() const {
  JsonWriter json(JsonLayout::kCompact);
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
  // Checked before the casts to int32_t below, so an oversized number cannot wrap into an
  // acceptable side.
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
    return Reply::Error(400, "a picture is 1 to " + std::to_string(kMaxPictureSide) +
                                 " pixels a side, not " + std::to_string(width) + "x" +
                                 std::to_string(height));
  }
  Pixel64 fill{65535, 65535, 65535, 65535};
  // Each field is checked before Remember, so a refused request leaves the document and both
  // history lists untouched.
  if (fields.Has("fill") && !ParseColour(fields.Get("fill"), fill, error)) {
    return Reply::Error(400, "fill: " + error);
  }
  if (HasPicture()) Remember("new picture");
  document_ = Document::SinglePicture(
      Image(static_cast<int32_t>(width), static_cast<int32_t>(height), fill));
  // The indices return to 0 because the former frame or layer may not exist in the new picture,
  // which has a single frame.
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
  // Shared by both functions below: the job fills it on its own thread, and the finishing step
  // moves it into the session on the window thread.
  auto document = std::make_shared<Document>();
  return StartJob(
      "open",
      [path, document](const std::function<bool(double)>& report) {
        ImportOptions options;
        JobMeter meter(report);
        options.progress = meter.meter();
        Status status = ImportFile(path, options, *document);
        // CurrentLayer indexes frames and layers without a check, so a file lacking either is
        // turned into an error here.
        if (status.ok && (document->frames.empty() || document->layers.empty())) {
          status = Status::Error(path + " holds no picture");
        }
        return status;
      },
      [path, document](Session& session, const Status&, bool) {
        // The former document is remembered only now, when the import has succeeded, so a failed
        // or cancelled open adds no undo step.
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
  // The job writes from this copy, so it never reads document_ from its own thread.
  auto document = std::make_shared<Document>(document_);
  std::optional<CLSID> pageFilter;
  SettingList pageSettings;
  // The settings are read here, on the window thread that owns the page, and passed to the job by
  // value.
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

// Returns at once with the job's id; the outcome is read later through JobJson. The work runs off
// the window thread and must not touch the session, while finish runs on the window thread and
// may.
Reply Session::StartJob(const std::string& kind,
                        std::function<Status(const std::function<bool(double)>&)> work,
                        std::function<void(Session&, const Status&, bool)> finish) {
  if (job_ && job_->running()) return Busy();
  job_ = std::make_unique<BackgroundJob>(nextJob_++, kind);
  // Needs the session to be owned by a shared_ptr. The weak pointer keeps a long job from holding
  // a closed session alive.
  std::weak_ptr<Session> self = weak_from_this();
  const int id = job_->id();
  job_->Start(std::move(work), post_, [self, id, finish](const Status& status, bool cancelled) {
    // The page may have gone (its session closed) while the job worked.
    std::shared_ptr<Session> session = self.lock();
    // The id is compared so that a late report from an earlier job cannot settle the one now in
    // job_.
    if (!session || !session->job_ || session->job_->id() != id) return;
    if (status.ok && !cancelled) finish(*session, status, cancelled);
    // Settled after finish, so the job is not marked as settled before its result is in the
    // session.
    session->job_->Settle(status, cancelled);
  });
  JsonWriter json(JsonLayout::kCompact);
  json.BeginObject().Key("job").Number(id).Key("kind").String(kind).EndObject();
  return Reply::Json(json.str());
}

// Asks the job to stop and answers with its state at that moment. If it ends as cancelled,
// StartJob's callback skips finish and the session stays as it was.
Reply Session::CancelJob() {
  if (!job_ || !job_->running()) return Reply::Error(409, "no job is running");
  job_->Cancel();
  return JobJson();
}

// ---- history and frames ---------------------------------------------------------------

void Session::Restore(Snapshot snapshot) {
  document_ = std::move(snapshot.document);
  // Runs after document_ is replaced, so the fresh selection has the restored size and the mask
  // can be checked against it.
  ResetSelection();
  if (!snapshot.mask.empty() && snapshot.mask.size() == selection_->mask().size()) {
    Selection restored(document_.width, document_.height);
    for (int32_t y = 0; y < document_.height; ++y) {
      for (int32_t x = 0; x < document_.width; ++x) {
        // The mask is stored row by row: at width 100, the pixel x 3, y 2 is entry 203. The cast
        // makes the product a size_t, so it cannot overflow 32 bits.
        restored.set(x, y, snapshot.mask[static_cast<size_t>(y) * document_.width + x]);
      }
    }
    *selection_ = std::move(restored);
  }
  // The restored document may have fewer frames: index 4 with 3 frames becomes 2. The outer max
  // turns the -1 of an empty document into 0.
  frame_ = std::max(0, std::min(frame_, document_.frameCount() - 1));
  layer_ = std::max(0, std::min(layer_, document_.layerCount() - 1));
  DropToolHost();
  Changed();
}

Reply Session::Undo() {
  if (job_ && job_->running()) return Busy();
  if (gestureDown_) return Reply::Error(409, "finish the gesture first");
  if (undo_.empty()) return Reply::Error(409, "there is nothing to undo");
  Snapshot back = std::move(undo_.back());
  undo_.pop_back();
  // The present state goes to redo_ under the label of the step being undone, so "add frame" names
  // the same change in both lists.
  redo_.push_back(Snapshot{
      document_, selection_->active() ? selection_->mask() : std::vector<uint8_t>(), back.label});
  Restore(std::move(back));
  return DocumentJson();
}

Reply Session::Redo() {
  if (job_ && job_->running()) return Busy();
  if (gestureDown_) return Reply::Error(409, "finish the gesture first");
  if (redo_.empty()) return Reply::Error(409, "there is nothing to redo");
  Snapshot forward = std::move(redo_.back());
  redo_.pop_back();
  // Pushed directly and not through Remember, which would clear redo_ and lose the steps still
  // waiting there.
  undo_.push_back(Snapshot{document_,
                           selection_->active() ? selection_->mask() : std::vector<uint8_t>(),
                           forward.label});
  Restore(std::move(forward));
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
  // Selecting is not an edit and adds no undo step. Both indices are checked before either is
  // assigned, so a bad layer leaves the current frame alone.
  if (op == "select") {
    const int64_t layer = fields.IntOr("layer", layer_);
    if (layer < 0 || layer >= document_.layerCount()) {
      return Reply::Error(404, "there is no layer " + std::to_string(layer));
    }
    frame_ = static_cast<int32_t>(frame);
    layer_ = static_cast<int32_t>(layer);
  } else if (op == "add") {
    Remember("add frame");
    // The new frame duplicates the named one and goes right after it: adding at 1 in frames 0, 1,
    // 2 puts the copy at 2, moves the old 2 to 3 and makes 2 current.
    Frame copy = document_.frames[f];
    document_.frames.insert(document_.frames.begin() + static_cast<std::ptrdiff_t>(f) + 1,
                            std::move(copy));
    document_.documentClass = 2;
    document_.flags |= kDocumentSeveralFrames;
    frame_ = static_cast<int32_t>(frame + 1);
  } else if (op == "delete") {
    // Refused before Remember, so no undo step is left behind; the session relies on a picture
    // having at least one frame.
    if (document_.frameCount() == 1) return Reply::Error(409, "the last frame stays");
    Remember("delete frame");
    document_.frames.erase(document_.frames.begin() + static_cast<std::ptrdiff_t>(f));
    // Keeps the index in range when the last frame goes: with 3 frames and frame 2 current,
    // deleting it makes frame 1 current.
    frame_ = std::min(frame_, document_.frameCount() - 1);
  } else if (op == "duration") {
    std::string error;
    int64_t ms = 0;
    if (!fields.Int("ms", ms, error)) return Reply::Error(400, error);
    if (ms < 1 || ms > 3600000) return Reply::Error(400, "a frame lasts 1 ms to an hour");
    Remember("frame duration");
    // The limit of 3,600,000 ms gives 3,600,000,000,000 here, beyond 32 bits but well within 64.
    document_.frames[f].duration = ms * 1000000;
  } else {
    return Reply::Error(400,
                        "a frame operation is select, add, delete or duration, not '" + op + "'");
  }
  // Each accepted operation ends here, select included; the refusals above return first and leave
  // the tool and preview as they were.
  DropToolHost();
  Changed();
  return DocumentJson();
}

}  // namespace kelv::host::studio
