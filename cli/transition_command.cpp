// kelvane transition: the frames of a transition from a start picture to an end picture,
// written as an animation (through the export filter of OUT's extension) or as numbered
// pictures.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/effect_driver.h"
#include "host/file_conversion.h"
#include "host/plugin_catalog.h"

namespace kelv::cli {
namespace {

// Turns a command line into a transition run and writes the result. The options are pulled out
// first, so that what remains must be exactly the four positional arguments. Plugins are
// registered before the lookup, both pictures are read, and RunTransition fills one document in
// memory before any output is written. The output path then decides between a picture per frame
// and a single export. A failure at any stage ends the command through Fail with its message.
constexpr const char* kUsage =
    "usage: kelvane transition PLUGIN START END OUT [--frames N] [--set NAME=VALUE]...";
constexpr const char* kHelp =
    "usage: kelvane transition PLUGIN START END OUT [--frames N] [--set NAME=VALUE]...\n"
    "\n"
    "Runs the transition PLUGIN from the picture START to the picture END (both of one\n"
    "size) and writes its frames to OUT: an animation through the export filter of OUT's\n"
    "extension (.kvd, .gif, .avi...), or, when OUT contains %03d, one PNG per frame with\n"
    "the frame number (from 000) in its place.\n"
    "\n"
    "  --frames N         the number of frames (default 10); frame i has progress\n"
    "                     i / (N - 1), so the first is START and the last END\n"
    "  --set NAME=VALUE   a setting by name or number (kelvane info PLUGIN lists them)\n";

constexpr int32_t kDefaultFrames = 10;
// Far inside the range of int32_t, so narrowing the parsed long loses nothing.
constexpr int32_t kMaxFrames = 100000;

// OUT with its %03d replaced by the frame number.
std::string NumberedPath(const std::string& pattern, size_t at, int32_t frame) {
  // Room for any int32_t: at most eleven characters and the terminator.
  char number[16];
  std::snprintf(number, sizeof(number), "%03d", frame);
  // The 4 is the length of "%03d". With "f%03d.png", at 1 and frame 7 the result is "f007.png";
  // frame 1000 simply takes four digits. The pattern itself is never used as a format string, so
  // other percent signs in the path stay as they are.
  return pattern.substr(0, at) + number + pattern.substr(at + 4);
}

int TransitionCommand(Args args) {
  std::string error;
  std::vector<std::string> assignments;
  // Each pass takes one --set, so repeated settings keep their order. The loop also ends on a bad
  // option, which only error reveals.
  for (std::string value; TakeOption(args, "--set", value, error);) assignments.push_back(value);
  if (!error.empty()) return Fail(error);
  std::string framesText;
  const bool hasFrames = TakeOption(args, "--frames", framesText, error);
  if (!error.empty()) return Fail(error);
  for (const std::string& arg : args) {
    // A lone "-" is not treated as an option and counts as a positional argument.
    if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
    }
  }
  if (args.size() != 4) return Fail(kUsage);
  int32_t frames = kDefaultFrames;
  if (hasFrames) {
    char* end = nullptr;
    const long value = std::strtol(framesText.c_str(), &end, 10);
    // The parse must reach the end of the text, so "12x" is refused. A number too large for a long
    // comes back as the largest one and fails the upper limit.
    if (framesText.empty() || *end != 0 || value < 1 || value > kMaxFrames) {
      return Fail("--frames takes a number from 1 to " + std::to_string(kMaxFrames) + ", not '" +
                  framesText + "'");
    }
    frames = static_cast<int32_t>(value);
  }
  const std::string& query = args[0];
  const std::string& outPath = args[3];
  host::Status status = host::EnsurePluginsRegistered();
  host::PluginDescription plugin;
  // Only transitions are searched, so a plugin of another kind cannot match here.
  if (status.ok) status = host::FindPlugin(query, plugin, host::PluginKindName::kTransition);
  if (!status.ok) return Fail(status.message);
  host::Image start, end;
  if (!host::ReadPicture(args[1], start, error)) return Fail(error);
  if (!host::ReadPicture(args[2], end, error)) return Fail(error);

  host::Document animation;
  status = host::RunTransition(plugin, start, end, frames, assignments, animation);
  if (!status.ok) return Fail(status.message);
  // Decided once from both inputs, so all numbered pictures are written with the same setting even
  // if only one input has finer samples.
  const bool deep = host::HasFinerSamples(start) || host::HasFinerSamples(end);
  // The marker is looked for in the whole path, folders included, and only its first occurrence is
  // replaced.
  const size_t numbered = outPath.find("%03d");
  if (numbered != std::string::npos) {
    for (int32_t i = 0; i < animation.frameCount(); ++i) {
      const std::string path = NumberedPath(outPath, numbered, i);
      // The first failed write ends the command; pictures already written stay on disk.
      if (!host::WritePicture(path, animation.frames[i].layers[0], error, deep)) return Fail(error);
    }
  } else {
    host::ConvertOptions options;
    status = host::ExportFile(animation, outPath, options);
    if (!status.ok) return Fail(status.message);
  }
  Say("%s: %d frames of %dx%d pixels: %s\n", host::DisplayName(plugin).c_str(), frames, start.width,
      start.height, outPath.c_str());
  return 0;
}

const CommandRegistration kTransition({"transition",
                                       "transition PLUGIN START END OUT [--frames N] "
                                       "[--set I=V]...",
                                       "write the frames of a transition as an animation or "
                                       "numbered PNGs (OUT with %03d)",
                                       60, TransitionCommand, kHelp});

}  // namespace
}  // namespace kelv::cli
