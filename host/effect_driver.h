// Running the effects that are not color filters: transitions over frames of one size,
// and selection modifiers over a host selection. Their settings start from what their
// option pages show and are changed by the command line's --set texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/apply_driver.h"
#include "host/com_ptr.h"
#include "host/document.h"
#include "host/image.h"
#include "host/plugin_catalog.h"
#include "host/selection.h"
#include "server/plugin_interfaces.h"

namespace kelv::host {

// The settings a plug-in's page shows, changed by assignments ("INDEX=VALUE", as --set
// takes them, in the order given). This is the one place the effects read setting texts.
Status ReadEffectSettings(IPluginOptions* plugin, const std::vector<std::string>& assignments,
                          SettingList& out);

// The progress of frame i of a transition of `frames` frames: i / (frames - 1), so the
// first frame is the start and the last the end; a single frame has progress 0.
float TransitionProgress(int32_t i, int32_t frames);

// One transition object with its settings, producing frames from a start and an end.
class TransitionRunner {
 public:
  // Creates the transition and hands it its settings. The plug-in must be a transition.
  Status Open(const PluginDescription& plugin, const std::vector<std::string>& assignments);
  // The frame at progress (scale 1). Start and end must have one size, at least 1 x 1.
  Status Frame(const Image& start, const Image& end, float progress, Image& out);
  const std::string& name() const { return name_; }

 private:
  ComPtr<ITransition> transition_;
  std::string name_;
};

// The frames of a whole transition (frames >= 1) as an animation document, each frame
// lasting frameDuration nanoseconds.
Status RunTransition(const PluginDescription& plugin, const Image& start, const Image& end,
                     int32_t frames, const std::vector<std::string>& assignments, Document& out,
                     int64_t frameDuration = 100000000);

// Changes the selection with a selection modifier; progress (fractions 0..1) may return
// false to cancel, which ends the modifier with E_ABORT and leaves the selection as it was.
Status ApplySelectionModifier(const PluginDescription& plugin, Selection& selection,
                              const std::vector<std::string>& assignments,
                              std::function<bool(float)> progress = {});

}  // namespace kelv::host
