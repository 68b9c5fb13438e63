// One page's editing session: its document (frames x layers), the selection, the undo
// history, the plug-in chosen from the palette with its live option page, the drawing
// tool and brush, and the one background job it may run. Everything is called on the
// window thread; background jobs work on copies and hand their result back there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/com_ptr.h"
#include "host/document.h"
#include "host/drawing_host.h"
#include "host/plugin_catalog.h"
#include "host/selection.h"
#include "host/studio/background_job.h"
#include "host/studio/page_view.h"

namespace kelv::host::studio {

// An answer to the page: HTTP status, content type and body.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;

  static Reply Json(std::string body) { return Reply{200, "application/json", std::move(body)}; }
  static Reply Png(std::string bytes) { return Reply{200, "image/png", std::move(bytes)}; }
  static Reply Error(int status, const std::string& message);
};

// The request fields the page sends, by name.
class Fields {
 public:
  virtual ~Fields() = default;
  virtual bool Has(const std::string& name) const = 0;
  virtual std::string Get(const std::string& name) const = 0;
  // The field as a whole number; false (with a message) when absent or not a number.
  bool Int(const std::string& name, int64_t& out, std::string& error) const;
  int64_t IntOr(const std::string& name, int64_t fallback) const;
  bool Flag(const std::string& name) const { return Get(name) == "1" || Get(name) == "true"; }
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  // post hands work to the window thread (background jobs finish there).
  Session(std::string id, std::function<void(std::function<void()>)> post,
          const std::vector<PluginDescription>* plugins);
  ~Session();

  const std::string& id() const { return id_; }

  Reply DocumentJson() const;
  Reply FramePng(const Fields& fields) const;
  Reply SelectionPng() const;
  Reply PreviewPng() const;
  Reply PagePng() const;
  Reply PageJson() const;
  Reply JobJson() const;
  Reply CursorPng(const Fields& fields) const;

  Reply NewPicture(const Fields& fields);
  Reply Open(const Fields& fields);
  Reply Save(const Fields& fields);
  Reply Choose(const Fields& fields);
  Reply PageInputReply(const Fields& fields);
  Reply ToolEvent(const Fields& fields);
  Reply Preview(const Fields& fields);
  Reply ApplyFilter(const Fields& fields);
  Reply TransitionPreview(const Fields& fields);
  Reply Transition(const Fields& fields);
  Reply ModifySelection(const Fields& fields);
  Reply SelectAll(const Fields& fields);
  Reply Undo();
  Reply Redo();
  Reply FrameOp(const Fields& fields);
  Reply SetColors(const Fields& fields);
  Reply CancelJob();

 private:
  struct Snapshot {
    Document document;
    std::vector<uint8_t> mask;
    std::string label;
  };

  bool HasPicture() const { return !document_.frames.empty() && document_.width > 0; }
  Image& CurrentLayer() { return document_.frames[frame_].layers[layer_]; }
  const Image& CurrentLayer() const { return document_.frames[frame_].layers[layer_]; }
  void ResetSelection();
  void Remember(const std::string& label);
  void Changed();
  void DropToolHost();
  Reply Busy() const;
  std::optional<Reply> NeedsPicture() const;
  std::optional<Reply> NeedsKind(PluginKindName kind) const;
  // Starts a background job unless one is running.
  Reply StartJob(const std::string& kind,
                 std::function<Status(const std::function<bool(double)>&)> work,
                 std::function<void(Session&, const Status&, bool)> finish);
  Reply RunFilter(const std::string& kind, bool alternate,
                  std::function<void(Session&, Image&)> done);
  // The document and selection of a snapshot become the session's.
  void Restore(Snapshot snapshot);
  const PluginDescription* FindPluginByClsid(const std::string& clsid) const;
  Status OpenTool(DrawMode mode);
  Reply ToolReply(HRESULT hr, const std::string& step) const;
  void RememberCursor(HCURSOR cursor);

  std::string id_;
  std::function<void(std::function<void()>)> post_;
  const std::vector<PluginDescription>* plugins_;

  Document document_;
  int32_t frame_ = 0;
  int32_t layer_ = 0;
  std::unique_ptr<Selection> selection_;
  std::string path_;
  int64_t revision_ = 0;
  std::vector<Snapshot> undo_;
  std::vector<Snapshot> redo_;
  CanvasColors colors_;

  // The plug-in chosen in the palette.
  std::optional<PluginDescription> chosen_;
  ComPtr<IPluginOptions> object_;
  PageView page_;
  std::optional<Image> preview_;

  // The drawing tool (when the chosen plug-in is one) and the brush it strokes with.
  ComPtr<IPluginOptions> brush_;
  std::string brushName_ = "Round";
  DrawMode mode_ = DrawMode::kDraw;
  std::unique_ptr<Selection> scratchSelection_;
  std::unique_ptr<DrawingHost> drawing_;
  int64_t drawingRevision_ = -1;
  bool gestureDown_ = false;
  int32_t lastPoint_[2] = {0, 0};
  std::vector<std::string> gesture_;  // the steps of the last gesture, as kelvane draw takes them
  double zoomFactor_ = 1.0;           // how much the last tool step zoomed the view
  struct CursorPicture {
    std::string png;
    int hotX = 0;
    int hotY = 0;
  };
  std::map<int, CursorPicture> cursors_;  // by resource id
  int cursor_ = -1;                       // the one the tool asked for last, -1 none

  std::unique_ptr<BackgroundJob> job_;
  int nextJob_ = 1;
};

}  // namespace kelv::host::studio
