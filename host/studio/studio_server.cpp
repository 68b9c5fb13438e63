// Routing of the studio's requests.
#include "host/studio/studio_server.h"

#include "host/json_writer.h"
#include "host/studio/access_check.h"
#include "host/studio/png_bytes.h"
#include "host/studio/web_assets.h"
#include "server/interface_ids.h"
#include "win32/gdi.h"

namespace kelv::host::studio {
namespace {

// A request's fields with one more set, for the start file's open.
class OneField final : public Fields {
 public:
  // Answers to a single name and reports all others as missing, so NewSession can call
  // Session::Open without a real request behind it.
  OneField(std::string name, std::string value)
      : name_(std::move(name)), value_(std::move(value)) {}
  bool Has(const std::string& name) const override { return name == name_; }
  std::string Get(const std::string& name) const override {
    return name == name_ ? value_ : std::string();
  }

 private:
  std::string name_, value_;
};

// Takes the place of a missing field set, so the routing code can use request.fields without
// testing for null.
class NoFields final : public Fields {
 public:
  bool Has(const std::string&) const override { return false; }
  std::string Get(const std::string&) const override { return {}; }
};

// Adding one to the inverted value gives the two's complement negative, and the AND keeps only the
// lowest set bit: 0x30 gives 0x10, and 0 stays 0.
uint32_t LowestBit(uint32_t flags) {
  return flags & (~flags + 1);
}

}  // namespace

Studio::Studio(std::string token, int port, std::string startFile)
    : token_(std::move(token)),
      port_(port),
      startFile_(std::move(startFile)),
      thread_(std::make_unique<WindowThread>()) {}

Studio::~Studio() {
  // Sessions close their pages on the thread that made them.
  thread_->Run([this] {
    sessions_.clear();
    return 0;
  });
  // The thread goes last, because the sessions post their work through a plain pointer to it.
  thread_.reset();
}

Reply Studio::Handle(const Request& request) {
  // Both checks run on the caller's thread, so a refused request never reaches the window thread
  // or a session.
  if (!HostAllowed(request.host, port_)) {
    return Reply::Error(403, "refused: the Host header must be 127.0.0.1:" + std::to_string(port_) +
                                 " or localhost:" + std::to_string(port_));
  }
  if (!TokenMatches(request.token, token_)) {
    return Reply::Error(403, "refused: the request does not carry the studio's access token");
  }
  static const NoFields kNone;
  // The request is copied because its fields pointer may have to be replaced, and the caller's own
  // is const.
  Request checked = request;
  if (!checked.fields) checked.fields = &kNone;
  // Routing runs on the one window thread, as does the clearing in the destructor, so the session
  // maps are used without a lock. The capture by reference holds because Run returns only with the
  // finished reply.
  return thread_->Run([this, &checked] { return Route(checked); });
}

void Studio::LoadPlugins() {
  if (pluginsLoaded_) return;
  // Set before the listing is tried, so a listing that fails is not repeated and the palette stays
  // empty.
  pluginsLoaded_ = true;
  std::vector<RegisteredPlugin> registered;
  if (!ListRegisteredPlugins(registered).ok) return;
  for (const RegisteredPlugin& plugin : registered) {
    PluginDescription description;
    // A plug-in that cannot be described is left out, and the others are still listed.
    if (DescribePlugin(plugin, description).ok) plugins_.push_back(std::move(description));
  }
}

Reply Studio::Palette() {
  LoadPlugins();
  JsonWriter json(JsonLayout::kCompact);
  json.BeginObject().Key("plugins").BeginArray();
  for (const PluginDescription& p : plugins_) {
    json.BeginObject().Key("clsid").String(p.registration.clsidString);
    json.Key("progId").String(p.registration.progId);
    json.Key("name").String(DisplayName(p)).Key("kind").String(KindName(p.kind));
    if (p.kind == PluginKindName::kTool) {
      json.Key("modes").BeginArray();
      for (const std::string& mode : p.modeNames) json.String(mode);
      json.EndArray();
    }
    if (!p.typeExtension.empty()) json.Key("extension").String(p.typeExtension);
    json.EndObject();
  }
  json.EndArray().EndObject();
  return Reply::Json(json.str());
}

Reply Studio::PluginBitmap(const Fields& fields) {
  LoadPlugins();
  const std::string clsid = fields.Get("clsid");
  for (const PluginDescription& p : plugins_) {
    // The text must match exactly, in the form Palette sends it.
    if (p.registration.clsidString != clsid) continue;
    ComPtr<IPluginOptions> object;
    if (FAILED(CreatePlugin(p.registration.clsid, IID_IPluginOptions, object.put_void())) ||
        !object) {
      return Reply::Error(500, "cannot create " + p.registration.progId);
    }
    // GetBitmap is asked for one category, so a plug-in with several flags is asked for its
    // lowest: 0x30 asks for 0x10.
    const uint32_t category = p.kind == PluginKindName::kTool ? 0x100 : LowestBit(p.categoryFlags);
    HBITMAP bitmap = nullptr;
    // A call that succeeds but gives no bitmap is treated as having none.
    if (FAILED(object->GetBitmap(category, 0, &bitmap)) || !bitmap) {
      return Reply::Error(404, DisplayName(p) + " has no bitmap");
    }
    int width = 0, height = 0;
    const uint32_t* pixels = KelvBitmapPixels(bitmap, &width, &height);
    // The pixels belong to the bitmap, so the PNG has to be made before DeleteObject below.
    Reply reply = pixels ? Reply::Png(PngOfArgb(pixels, width, height))
                         : Reply::Error(500, "the bitmap cannot be read");
    DeleteObject(bitmap);
    return reply;
  }
  return Reply::Error(404, "no plug-in is registered as '" + clsid + "'");
}

Reply Studio::NewSession() {
  LoadPlugins();
  // At the limit the session with the lowest lastUse_ number makes room. With uses 4, 9 and 6, the
  // one at 4 is closed, and its later requests get the "unknown session" answer.
  if (sessions_.size() >= kMaxSessions) {
    auto oldest = lastUse_.begin();
    for (auto it = lastUse_.begin(); it != lastUse_.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    // The session goes first because its id is read through the lastUse_ entry, which is erased
    // next.
    sessions_.erase(oldest->first);
    lastUse_.erase(oldest);
  }
  const std::string id = NewAccessToken().substr(0, 16);
  WindowThread* thread = thread_.get();
  // The session gets a way to post work back to the window thread, and a pointer to plugins_,
  // which therefore has to outlive it.
  auto session = std::make_shared<Session>(
      id, [thread](std::function<void()> work) { thread->Post(std::move(work)); }, &plugins_);
  sessions_[id] = session;
  lastUse_[id] = ++clock_;
  // The start file is opened in each new session, not only the first. The reply sent is the
  // document's state, whatever Open answered.
  if (!startFile_.empty()) session->Open(OneField("path", startFile_));
  return session->DocumentJson();
}

Reply Studio::Route(const Request& request) {
  const std::string& path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  if (get && (path == "/" || path == "/index.html")) {
    const WebAsset* page = FindWebAsset("index.html");
    if (!page) return Reply::Error(500, "the page is missing from the program");
    std::string html(page->bytes);
    // Replaces each occurrence of the mark, which is 9 characters long, with the access token, so
    // the page can send it with its own requests.
    for (size_t at; (at = html.find("{{TOKEN}}")) != std::string::npos;) {
      html.replace(at, 9, token_);
    }
    return Reply{200, std::string(page->contentType), html};
  }
  // Any other GET outside /api/ asks for a built-in asset, whose name has no leading slash.
  if (get && path.rfind("/api/", 0) != 0) {
    const WebAsset* asset = FindWebAsset(path.substr(1));
    if (!asset) return Reply::Error(404, "no such page: " + path);
    return Reply{200, std::string(asset->contentType), std::string(asset->bytes)};
  }
  // These three need no session and must come before the lookup below, which refuses a request
  // that names none.
  if (path == "/api/session" && post) return NewSession();
  if (path == "/api/plugins" && get) return Palette();
  if (path == "/api/bitmap" && get) return PluginBitmap(*request.fields);
  const std::string id = request.fields->Get("session");
  auto found = sessions_.find(id);
  if (found == sessions_.end()) {
    return Reply::Error(404, id.empty() ? "the request names no session"
                                        : "unknown session '" + id +
                                              "' (it was closed; reload the page for a new one)");
  }
  // Each request that finds its session counts as a use, even one that only reads, so a page that
  // keeps asking is not the first to be closed.
  lastUse_[id] = ++clock_;
  // Holding a reference here keeps the session alive until this request is answered, even once it
  // has left the map.
  std::shared_ptr<Session> session = found->second;
  if (path == "/api/close" && post) {
    sessions_.erase(found);
    lastUse_.erase(id);
    return Reply::Json("{\"closed\":true}");
  }
  return SessionRoute(*session, request);
}

Reply Studio::SessionRoute(Session& s, const Request& request) {
  const Fields& f = *request.fields;
  const std::string& path = request.path;
  if (request.method == "GET") {
    if (path == "/api/document") return s.DocumentJson();
    if (path == "/api/frame.png") return s.FramePng(f);
    if (path == "/api/selection.png") return s.SelectionPng();
    if (path == "/api/preview.png") return s.PreviewPng();
    if (path == "/api/page.png") return s.PagePng();
    if (path == "/api/page") return s.PageJson();
    if (path == "/api/job") return s.JobJson();
    if (path == "/api/cursor.png") return s.CursorPng(f);
    if (path == "/api/transition.png") return s.TransitionPreview(f);
  } else if (request.method == "POST") {
    if (path == "/api/new") return s.NewPicture(f);
    if (path == "/api/open") return s.Open(f);
    if (path == "/api/save") return s.Save(f);
    if (path == "/api/choose") return s.Choose(f);
    if (path == "/api/page/input") return s.PageInputReply(f);
    if (path == "/api/tool") return s.ToolEvent(f);
    if (path == "/api/preview") return s.Preview(f);
    if (path == "/api/apply") return s.ApplyFilter(f);
    if (path == "/api/transition") return s.Transition(f);
    if (path == "/api/modify-selection") return s.ModifySelection(f);
    if (path == "/api/select") return s.SelectAll(f);
    if (path == "/api/undo") return s.Undo();
    if (path == "/api/redo") return s.Redo();
    if (path == "/api/frame") return s.FrameOp(f);
    if (path == "/api/colors") return s.SetColors(f);
    if (path == "/api/cancel") return s.CancelJob();
  }
  // A known path with the wrong method also ends here, for instance a GET of /api/undo.
  return Reply::Error(404, "no operation " + request.method + " " + path);
}

}  // namespace kelv::host::studio
