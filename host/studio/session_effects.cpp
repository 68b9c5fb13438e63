// A studio session's color filters, transitions and selection modifiers, run as
// background jobs on copies of what they change.
#include <algorithm>

#include "host/apply_driver.h"
#include "host/studio/png_bytes.h"
#include "host/studio/session_support.h"
#include "host/studio/studio_session.h"
#include "host/transition_host.h"
#include "server/interface_ids.h"

namespace kelv::host::studio {
namespace {

// Transition refuses more frames than this before a job starts, since the job keeps each finished
// frame in memory until the last one is done.
constexpr int64_t kMaxTransitionFrames = 1000;

// One frame of a transition through the host's frames, as the command line runs it.
Status TransitionFrame(ITransition* transition, const Image& start, const Image& end,
                       float progress, Image& out) {
  // The frame table lives only for this call, so the numbers Add hands out mean nothing afterwards
  // and the result has to be taken out before returning.
  TransitionFrames frames;
  const uint32_t first = frames.Add(start);
  const uint32_t last = frames.Add(end);
  // The destination starts transparent; what a transition writes is composed over it.
  const uint32_t destination = frames.Add(Image(start.width, start.height));
  // The area passed is the whole start picture, from 0, 0 to its width and height, which is also
  // the size the destination was made with.
  const HRESULT hr = transition->Apply(&frames, progress, 1.0f, 0, 0, start.width, start.height,
                                       first, last, destination);
  // On failure out is left as the caller passed it, because only the success path below writes to
  // it.
  if (FAILED(hr)) return Status::Error("the transition failed (" + HexOf(hr) + ")");
  out = std::move(*frames.Find(destination));
  return Status{};
}

// Makes the plug-in and hands it its settings before first use, for transitions and selection
// modifiers alike. The messages carry no name ("it refuses its settings"), because the callers put
// the plug-in's display name and a colon in front.
template <class Interface>
Status CreateEffect(const CLSID& clsid, const SettingList& settings, ComPtr<Interface>& out) {
  const HRESULT hr = CreatePlugin(clsid, IID_IBitmapEffect, out.put_void());
  if (FAILED(hr) || !out) return Status::Error("cannot create it (" + HexOf(hr) + ")");
  // With an empty list SetSettings is not called at all, and the plug-in keeps the state it was
  // created in.
  if (!settings.empty()) {
    const HRESULT set = out->SetSettings(settings.data(), settings.size(), FALSE);
    if (FAILED(set)) return Status::Error("it refuses its settings (" + HexOf(set) + ")");
  }
  return Status{};
}

}  // namespace

// ---- filters, transitions, selection modifiers ----------------------------------------

// The chosen color filter over a copy of the current layer, with the page's settings,
// the selection and the colours as they are now, and what to do with the result.
Reply Session::RunFilter(const std::string& kind, bool alternate,
                         std::function<void(Session&, Image&)> done) {
  // Both refusals come before the copies below, which read the current layer and dereference
  // chosen_.
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kColorFilter)) return *refused;
  // The work lambda filters this copy in place and the finish lambda hands the same copy to done,
  // so both share ownership of it. The document itself is not written while the filter runs.
  auto image = std::make_shared<Image>(CurrentLayer());
  auto selection = std::make_shared<Selection>(*selection_);
  auto settings = std::make_shared<SettingList>(page_.Settings());
  const CLSID clsid = chosen_->registration.clsid;
  // Taken by value, so a SetColors call made while the job runs does not change the colours this
  // job works with.
  const CanvasColors colors = colors_;
  auto work = [image, selection, settings, clsid, colors,
               alternate](const std::function<bool(double)>& report) {
    ColorFilterJob job;
    job.clsid = clsid;
    job.create = RegisteredFilterFactory(clsid);
    job.flags = alternate ? 1u : 0u;
    // The job holds only a raw pointer here. It stays valid because the work lambda captures the
    // shared_ptr that owns the list; the same goes for the selection below.
    if (!settings->empty()) job.settings = settings.get();
    ApplyOptions options;
    options.colors = colors;
    // An inactive selection is not passed on, so the filter then runs without one.
    if (selection->active()) options.selection = selection.get();
    options.progress = report;
    return ApplyColorFilter(job, *image, options);
  };
  return StartJob(kind, work,
                  [image, done](Session& session, const Status&, bool) { done(session, *image); });
}

// The result goes into preview_ alone. Nothing is remembered for undo and the document keeps its
// pixels, unlike ApplyFilter, which runs the same job.
Reply Session::Preview(const Fields& fields) {
  return RunFilter("preview", fields.Flag("alternate"),
                   [](Session& session, Image& image) { session.preview_ = std::move(image); });
}

Reply Session::ApplyFilter(const Fields& fields) {
  // This runs before RunFilter has checked that a plug-in is chosen, so an empty chosen_ has to be
  // handled here.
  const std::string label = chosen_ ? DisplayName(*chosen_) : std::string();
  // Fixed at the start, so the result returns to the layer it was copied from even if the session
  // has moved to another frame by the time the job ends.
  const int32_t frame = frame_, layer = layer_;
  return RunFilter("apply", fields.Flag("alternate"),
                   [label, frame, layer](Session& session, Image& image) {
                     // The snapshot must be taken before the layer is overwritten, or undo would
                     // bring back the filtered pixels.
                     session.Remember(label);
                     session.document_.frames[frame].layers[layer] = std::move(image);
                     session.Changed();
                   });
}

// Renders a single transition frame at once, without a job, and returns it as a PNG without
// touching the document.
Reply Session::TransitionPreview(const Fields& fields) {
  if (!HasPicture()) return Reply::Error(409, "there is no picture yet");
  if (auto refused = NeedsKind(PluginKindName::kTransition)) return *refused;
  const int64_t from = fields.IntOr("from", frame_);
  // The default pair is the current frame and the one after it. On the last frame that default
  // lies outside the document: with 3 frames and frame_ at 2, to becomes 3 and the check below
  // answers 404.
  const int64_t to = fields.IntOr("to", frame_ + 1);
  if (from < 0 || to < 0 || from >= document_.frameCount() || to >= document_.frameCount()) {
    return Reply::Error(
        404, "the document has frames 0 to " + std::to_string(document_.frameCount() - 1));
  }
  // The page sends progress in thousandths: 250 becomes 0.25, a missing value 0.5, and anything
  // above 1000 counts as 1.0.
  const double progress =
      std::clamp(fields.IntOr("progress", 500), int64_t{0}, int64_t{1000}) / 1000.0;
  ComPtr<ITransition> transition;
  Status status = CreateEffect(chosen_->registration.clsid, page_.Settings(), transition);
  Image out;
  // A failed creation skips the rendering, and the one check below reports either failure with the
  // plug-in's name.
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
  // All three numbers are required here, while the preview falls back to defaults.
  if (!fields.Int("from", from, error) || !fields.Int("to", to, error) ||
      !fields.Int("frames", frames, error)) {
    return Reply::Error(400, error);
  }
  // These tests together also keep from inside the document, since it must be smaller than a valid
  // to.
  if (from < 0 || to <= from || to >= document_.frameCount()) {
    return Reply::Error(400, "a transition runs from a frame to a later one, within frames 0 to " +
                                 std::to_string(document_.frameCount() - 1));
  }
  // Two is the least because the progress below divides by frames - 1, which would be zero for a
  // single frame.
  if (frames < 2 || frames > kMaxTransitionFrames) {
    return Reply::Error(400, "a transition makes 2 to " + std::to_string(kMaxTransitionFrames) +
                                 " frames, its first the start and its last the end");
  }
  // Both ends are flattened composites of their layers, made now so that the job does not read the
  // document while it runs.
  auto start = std::make_shared<Image>(document_.Composite(static_cast<int32_t>(from)));
  auto end = std::make_shared<Image>(document_.Composite(static_cast<int32_t>(to)));
  auto settings = std::make_shared<SettingList>(page_.Settings());
  auto made = std::make_shared<std::vector<Image>>();
  const CLSID clsid = chosen_->registration.clsid;
  const std::string name = DisplayName(*chosen_);
  auto work = [start, end, settings, made, clsid, frames,
               name](const std::function<bool(double)>& report) {
    ComPtr<ITransition> transition;
    // One plug-in object is created for the job and used for all its frames.
    Status status = CreateEffect(clsid, *settings, transition);
    for (int64_t i = 0; status.ok && i < frames; ++i) {
      // The first frame gets exactly 0 and the last exactly 1: five frames get 0, 0.25, 0.5, 0.75
      // and 1.
      const float progress = static_cast<float>(static_cast<double>(i) / (frames - 1));
      Image image;
      status = TransitionFrame(transition.get(), *start, *end, progress, image);
      made->push_back(std::move(image));
      // Reporting counts finished frames, so five frames report 0.2 up to 1.0. A false answer ends
      // the job between two frames.
      if (!report(static_cast<double>(i + 1) / frames)) return Status::Error("cancelled");
    }
    if (!status.ok) return Status::Error(name + ": " + status.message);
    return status;
  };
  return StartJob(
      "transition", work, [made, from, to, name](Session& session, const Status&, bool) {
        session.Remember(name);
        Document& d = session.document_;
        // The made frames replace from through to, both included. With 10 frames, from 2, to 5 and
        // 8 made, the list is 2 kept, 8 made and 4 kept, 14 in all.
        std::vector<Frame> frames(d.frames.begin(), d.frames.begin() + from);
        for (Image& image : *made) {
          Frame f;
          // Each new frame gets as many layers as the document has; the flattened picture goes
          // into layer 0 and the others stay blank.
          f.layers.assign(static_cast<size_t>(d.layerCount()), Image(d.width, d.height));
          f.layers[0] = std::move(image);
          frames.push_back(std::move(f));
        }
        frames.insert(frames.end(), d.frames.begin() + to + 1, d.frames.end());
        d.frames = std::move(frames);
        d.documentClass = 2;
        d.flags |= kDocumentSeveralFrames;
        // The old index may now lie past the end, as the document can shrink, while from is the
        // first made frame and so exists.
        session.frame_ = static_cast<int32_t>(from);
        // The tool host was built over a layer of the frame list that has just been replaced, so
        // it cannot be used any longer.
        session.DropToolHost();
        session.Changed();
      });
}

Reply Session::ModifySelection(const Fields& fields) {
  (void)fields;
  if (auto refused = NeedsPicture()) return *refused;
  if (auto refused = NeedsKind(PluginKindName::kSelection)) return *refused;
  if (!selection_->active()) return Reply::Error(409, "there is no selection to change");
  // The modifier works on this copy, and the session's own selection is replaced only in the
  // finish step.
  auto work_selection = std::make_shared<Selection>(*selection_);
  auto settings = std::make_shared<SettingList>(page_.Settings());
  const CLSID clsid = chosen_->registration.clsid;
  const std::string name = DisplayName(*chosen_);
  auto work = [work_selection, settings, clsid, name](const std::function<bool(double)>& report) {
    ComPtr<ISelectionModifier> modifier;
    Status status = CreateEffect(clsid, *settings, modifier);
    if (!status.ok) return Status::Error(name + ": " + status.message);
    // The handler refers to report, which is valid only during this call. It is therefore removed
    // right after Apply, before the copy is assigned to the session's selection.
    work_selection->SetProgressHandler([&report](float f) { return report(f); });
    const HRESULT hr = modifier->Apply(work_selection.get());
    work_selection->SetProgressHandler({});
    // E_ABORT is itself a failure code, so it has to be tested before FAILED to get its own
    // message.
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
  // Without an active selection everything counts as selected, so inverting then does the same as
  // "none": it puts a newly made Selection in place.
  if (what == "invert" && selection_->active()) {
    Selection inverted(document_.width, document_.height);
    for (int32_t y = 0; y < document_.height; ++y) {
      for (int32_t x = 0; x < document_.width; ++x) {
        // Partial coverage is mirrored too: 0 becomes 255, and 200 becomes 55.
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

}  // namespace kelv::host::studio
