// Running transitions and selection modifiers.
#include "host/effect_driver.h"

#include "host/setting_text.h"

#include <cstdio>

#include "host/transition_host.h"
#include "server/interface_ids.h"

namespace kelv::host {
namespace {

// The cast to unsigned makes %08X print a negative failure code as eight digits: E_ABORT comes out
// as 0x80004004. That is ten characters and a terminator, which fits the 16 of text.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

std::string SizeText(const Image& image) {
  return std::to_string(image.width) + "x" + std::to_string(image.height);
}

// Creates the plug-in's effect interface and gives it its settings.
template <class Interface>
Status OpenEffect(const PluginDescription& plugin, PluginKindName kind,
                  const std::vector<std::string>& assignments, ComPtr<Interface>& out) {
  const std::string name = DisplayName(plugin);
  // The kind is tested before anything is created. The call below asks for the same
  // IID_IBitmapEffect whether Interface is a transition or a modifier, so this test is what ties
  // the object to Interface.
  if (plugin.kind != kind) {
    return Status::Error("'" + name + "' is not a " + KindName(kind) + " (its kind is " +
                         KindName(plugin.kind) + ")");
  }
  const HRESULT hr = CreatePlugin(plugin.registration.clsid, IID_IBitmapEffect, out.put_void());
  // A success code without an object counts as a failure too, so after an ok status callers can
  // use out without a null test.
  if (FAILED(hr) || !out) return Status::Error(name + ": cannot create it (" + Hex(hr) + ")");
  SettingList settings;
  if (Status status = ReadEffectSettings(out.get(), assignments, settings); !status.ok) {
    return Status::Error(name + ": " + status.message);
  }
  // Settings go to the plug-in even when no assignment changed them; an empty list is not sent.
  if (!settings.empty()) {
    const HRESULT set = out->SetSettings(settings.data(), settings.size(), FALSE);
    if (FAILED(set)) return Status::Error(name + ": it refuses its settings (" + Hex(set) + ")");
  }
  return Status{};
}

}  // namespace

Status ReadEffectSettings(IPluginOptions* plugin, const std::vector<std::string>& assignments,
                          SettingList& out) {
  bool readable = false;
  if (Status status = ReadFilterSettings(plugin, out, readable); !status.ok) return status;
  // A plug-in without readable settings is accepted as long as nobody asks to change one.
  if (!assignments.empty() && (!readable || out.empty())) {
    return Status::Error("it has no settings to set");
  }
  std::string error;
  const SettingGuide guide = SettingGuide::Of(plugin);
  // Each assignment works on the result of the ones before it. A bad one ends the loop with the
  // earlier changes still in out, but OpenEffect then returns before SetSettings, so the plug-in
  // sees none of them.
  for (const std::string& assignment : assignments) {
    if (!ApplySettingAssignment(out, guide, assignment, error)) return Status::Error(error);
  }
  return Status{};
}

float TransitionProgress(int32_t i, int32_t frames) {
  // With one frame the divisor below would be 0. With five frames, i = 2 gives 2 / 4 = 0.5 and i =
  // 4 gives exactly 1.
  if (frames <= 1) return 0.0f;
  return static_cast<float>(static_cast<double>(i) / (frames - 1));
}

Status TransitionRunner::Open(const PluginDescription& plugin,
                              const std::vector<std::string>& assignments) {
  name_ = DisplayName(plugin);
  return OpenEffect(plugin, PluginKindName::kTransition, assignments, transition_);
}

Status TransitionRunner::Frame(const Image& start, const Image& end, float progress, Image& out) {
  if (!transition_) return Status::Error("no transition is open");
  if (start.width != end.width || start.height != end.height) {
    return Status::Error(name_ + ": the start frame is " + SizeText(start) + " and the end frame " +
                         SizeText(end) + "; a transition needs frames of one size");
  }
  if (start.empty()) return Status::Error(name_ + ": the frames are empty");
  TransitionFrames frames;
  // The transition is told the pictures by number: it gets these ids together with the frames
  // object, and the result is looked up by the destination's id after Apply.
  const uint32_t first = frames.Add(start);
  const uint32_t last = frames.Add(end);
  // The destination starts transparent; what a transition writes is composed over it.
  const uint32_t destination = frames.Add(Image(start.width, start.height));
  const HRESULT hr = transition_->Apply(&frames, progress, 1.0f, 0, 0, start.width, start.height,
                                        first, last, destination);
  if (FAILED(hr)) return Status::Error(name_ + ": the transition failed (" + Hex(hr) + ")");
  // Moved out only after Apply succeeded, so a failed frame leaves the caller's image untouched.
  out = std::move(*frames.Find(destination));
  return Status{};
}

Status RunTransition(const PluginDescription& plugin, const Image& start, const Image& end,
                     int32_t frames, const std::vector<std::string>& assignments, Document& out,
                     int64_t frameDuration) {
  if (frames < 1) {
    return Status::Error("the number of frames must be at least 1, not " + std::to_string(frames));
  }
  TransitionRunner runner;
  if (Status status = runner.Open(plugin, assignments); !status.ok) return status;
  // The animation is built in a local document and handed over after the last frame, so a failure
  // halfway leaves out as it was. The size comes from start; Frame refuses an end picture of
  // another size.
  Document document;
  document.width = start.width;
  document.height = start.height;
  document.layers.resize(1);
  for (int32_t i = 0; i < frames; ++i) {
    Image image;
    if (Status status = runner.Frame(start, end, TransitionProgress(i, frames), image);
        !status.ok) {
      return status;
    }
    document.AddFrame(frameDuration).layers[0] = std::move(image);
  }
  out = std::move(document);
  return Status{};
}

Status ApplySelectionModifier(const PluginDescription& plugin, Selection& selection,
                              const std::vector<std::string>& assignments,
                              std::function<bool(float)> progress) {
  ComPtr<ISelectionModifier> modifier;
  if (Status status = OpenEffect(plugin, PluginKindName::kSelection, assignments, modifier);
      !status.ok) {
    return status;
  }
  // The modifier writes as it goes; a cancelled one leaves the selection as it was.
  Selection work = selection;
  work.SetProgressHandler(std::move(progress));
  const HRESULT hr = modifier->Apply(&work);
  // E_ABORT is also a failure code, so it has to be tested before FAILED to be reported as a
  // cancellation.
  if (hr == E_ABORT) return Status::Error(DisplayName(plugin) + ": cancelled");
  if (FAILED(hr)) {
    return Status::Error(DisplayName(plugin) + ": the modifier failed (" + Hex(hr) + ")");
  }
  // The handler is dropped before the move, otherwise the caller's selection would keep a progress
  // callback meant for this one run.
  work.SetProgressHandler({});
  selection = std::move(work);
  return Status{};
}

}  // namespace kelv::host
