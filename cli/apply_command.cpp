// kelvane apply: runs a color filter over the frames and layers of a picture file,
// within an optional selection, and writes them as the file's own format would.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/standard_streams.h"
#include "host/apply_driver.h"
#include "host/file_conversion.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"
#include "host/setting_text.h"

namespace kelv::cli {
namespace {

constexpr const char* kUsage = "usage: kelvane apply PLUGIN IN OUT [OPTIONS] (kelvane help apply)";

constexpr const char* kHelp =
    "usage: kelvane apply PLUGIN IN OUT [OPTIONS]\n"
    "\n"
    "Runs a color filter over every frame and layer of the picture IN and writes OUT,\n"
    "both through the file filters of their extensions. The settings start from what\n"
    "the filter's option page shows (kelvane info PLUGIN lists them by name and number);\n"
    "these options change them, --set first, then --fill, then --band:\n"
    "\n"
    "  --set NAME=VALUE         the setting of that name (or number: --set INDEX=VALUE): a\n"
    "                           whole number, a number, six numbers separated by commas, a\n"
    "                           text or hexadecimal bytes, as the setting's type is; within\n"
    "                           the setting's range\n"
    "  --set INDEX=#RRGGBB[AA]  a colour into the four settings INDEX..INDEX+3 (red,\n"
    "                           green, blue, alpha; alpha ff when left out), as colour\n"
    "                           controls keep theirs: the drop shadow's colour is 3, a\n"
    "                           gradient's band K is 2+4(K-1), a fill colour follows its mode\n"
    "  --band K=#RRGGBB[AA]     the colour of band K (1..16) of a gradient; the number of\n"
    "                           bands (setting 0) is raised to K when it is lower\n"
    "  --fill MODE[,#RRGGBB[AA]]\n"
    "                           the fill choice of move, size, rotate and fade: MODE is\n"
    "                           transparent (0), keep (1), color (2), replace (3), wrap (4)\n"
    "                           or tile (5), as far as the filter offers it; the colour is\n"
    "                           the one mode color uses (replace uses --replace-color)\n"
    "\n"
    "and the host's side of the work:\n"
    "\n"
    "  --select S               the selection: rect:X,Y,W,H, ellipse:X,Y,W,H, or mask:FILE\n"
    "                           (a picture of IN's size; its alpha, or its grey level when it\n"
    "                           is opaque, is the coverage); without it the whole picture\n"
    "  --color C                the paint colour (default 000000)\n"
    "  --alt-color C            the alternate colour (default ffffff)\n"
    "  --replace-color C        the colour uncovered pixels take in fill mode replace\n"
    "                           (default 00000000, transparent)\n"
    "  --alternate              apply with the alternate colour (the solid color filter)\n"
    "  --threads N              work on N threads (default: one per processor)\n"
    "  --frame LIST             only these frames: N, A-B or a comma list (from 0)\n"
    "  --layer LIST             only these layers: N, A-B or a comma list (from 0,\n"
    "                           the bottom); the others are written unchanged\n"
    "  --out-set NAME=VALUE     a setting of OUT's format (kelvane info on its export\n"
    "                           filter lists them); by default OUT keeps IN's own\n"
    "                           settings when both are of one format, else the\n"
    "                           export filter's defaults\n"
    "  --in-format EXT          the format of IN when it is '-' (standard input)\n"
    "  --out-format EXT         the format of OUT when it is '-' (standard output)\n"
    "\n"
    "Without --select the drop shadow takes the picture's alpha as its selection, so\n"
    "that what stands on a transparent background casts a shadow. What OUT's format\n"
    "cannot hold (frames, layers, transparency) is named in a note.\n"
    "\n"
    "Colours are RRGGBB or RRGGBBAA in hexadecimal, with or without a leading '#'.\n";

// Returns true when the option is absent as well as when it parses. TakeOption returns false both
// for an absent option and for a malformed one, and the error text tells the two apart, so error
// must be empty on entry. An absent option leaves colour at its default.
bool TakeColour(Args& args, const char* option, Pixel64& colour, std::string& error) {
  std::string text;
  if (!TakeOption(args, option, text, error)) return error.empty();
  if (!host::ParseColour(text, colour, error)) {
    error = std::string(option) + ": " + error;
    return false;
  }
  return true;
}

// Options are taken out of args first, until the three positional arguments remain. Then the
// streams are staged, the filter and the picture are found, the settings are checked, and only
// after that is the filter run and the result written. Each failure returns at once, so a bad
// option is reported before any picture is read.
int ApplyCommand(Args args) {
  host::ReuseFreedPictureMemory();
  std::string error;
  host::SettingChanges changes;
  // Each call removes one --set from args, so the loop gathers repeated options. It ends both when
  // none is left and on an error, which is why error is tested straight after it.
  for (std::string value; TakeOption(args, "--set", value, error);) changes.set.push_back(value);
  if (!error.empty()) return Fail(error);
  for (std::string value; TakeOption(args, "--band", value, error);) changes.bands.push_back(value);
  if (!error.empty()) return Fail(error);
  // One --fill is taken, unlike the repeatable options above. A second one stays in args and is
  // refused below as an unknown option.
  if (std::string value; TakeOption(args, "--fill", value, error)) changes.fill = value;
  if (!error.empty()) return Fail(error);
  host::ConvertOptions output;
  for (std::string value; TakeOption(args, "--out-set", value, error);) {
    output.assignments.push_back(value);
  }
  if (!error.empty()) return Fail(error);
  std::string framesText, layersText;
  // Only the text is kept for now: the numbers can be checked only against the frame and layer
  // counts of a picture that has been read.
  const bool hasFrames = TakeOption(args, "--frame", framesText, error);
  if (!error.empty()) return Fail(error);
  const bool hasLayers = TakeOption(args, "--layer", layersText, error);
  if (!error.empty()) return Fail(error);
  std::string selectText, threadsText;
  const bool hasSelect = TakeOption(args, "--select", selectText, error);
  if (!error.empty()) return Fail(error);
  const bool hasThreads = TakeOption(args, "--threads", threadsText, error);
  if (!error.empty()) return Fail(error);
  host::ApplyOptions options;
  // The chain stops at the first bad colour, so the message reported belongs to that option.
  if (!TakeColour(args, "--color", options.colors.paint, error) ||
      !TakeColour(args, "--alt-color", options.colors.alternate, error) ||
      !TakeColour(args, "--replace-color", options.colors.replace, error)) {
    return Fail(error);
  }
  const bool alternate = TakeFlag(args, "--alternate");
  std::string inFormat, outFormat;
  TakeOption(args, "--in-format", inFormat, error);
  TakeOption(args, "--out-format", outFormat, error);
  if (!error.empty()) return Fail(error);
  // Anything still starting with '-' was recognized by none of the calls above. A lone '-' passes,
  // since it stands for standard input or output.
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-')
      return Fail("unknown option '" + arg + "' (kelvane help apply lists them)");
  }
  if (args.size() != 3) return Fail(kUsage);
  if (hasThreads) {
    char* end = nullptr;
    // strtol leaves end at the first character it cannot use, so "8x" is refused because of the x.
    // Empty text would leave end at the terminator and is tested separately. An overflowing number
    // is clamped to the limits of long and so fails the range test.
    const long threads = std::strtol(threadsText.c_str(), &end, 10);
    if (threadsText.empty() || *end != 0 || threads < 1 || threads > 256) {
      return Fail("--threads takes a number from 1 to 256, not '" + threadsText + "'");
    }
    options.threads = static_cast<int>(threads);
  }
  const std::string& query = args[0];
  // The two paths are copies that go through the staging below, while args[2] keeps the name as
  // typed for the messages at the end.
  std::string inPath = args[1];
  std::string outPath = args[2];
  StandardStreams streams;
  // Staging has to come before the paths are used for reading and writing. Its counterpart is
  // Deliver, near the end.
  if (!streams.StageInput(inPath, inFormat, error) ||
      !streams.StageOutput(outPath, outFormat, error)) {
    return Fail(error);
  }

  host::Status status = host::EnsurePluginsRegistered();
  host::PluginDescription plugin;
  if (status.ok) status = host::FindPlugin(query, plugin, host::PluginKindName::kColorFilter);
  if (!status.ok) return Fail(status.message);
  // The kind given to FindPlugin is not relied on alone: a plugin of another kind is turned away
  // here, before it is used as a color filter.
  if (plugin.kind != host::PluginKindName::kColorFilter) {
    return Fail("'" + query + "' is not a color filter (its kind is " +
                std::string(host::KindName(plugin.kind)) + ")");
  }
  const std::string name = host::DisplayName(plugin);

  host::SourceFile source;
  status = host::ReadSourceFile(inPath, host::ImportOptions{}, source);
  if (!status.ok) return Fail(status.message);
  // A reference into source, not a copy: the filter changes the picture in place, and source must
  // live until the result is written.
  host::Document& document = source.document;
  host::DocumentChoice choice;
  // Parsed only now because the count of frames in the picture is the upper bound. Without the
  // option choice.frames stays empty and the filter runs over every frame; the layers work the
  // same way.
  if (hasFrames &&
      !host::ParseNumberList(framesText, document.frameCount(), "--frame", choice.frames, error)) {
    return Fail(error);
  }
  if (hasLayers &&
      !host::ParseNumberList(layersText, document.layerCount(), "--layer", choice.layers, error)) {
    return Fail(error);
  }
  // An empty placeholder. ParseSelection fills it using the picture's size, and it is handed on
  // only when --select was given.
  host::Selection selection(0, 0);
  if (hasSelect &&
      !host::ParseSelection(selectText, document.width, document.height, selection, error)) {
    return Fail(error);
  }

  // The settings start from what the filter's page shows, then --set changes them.
  host::ColorFilterJob job;
  job.clsid = plugin.registration.clsid;
  job.create = host::RegisteredFilterFactory(job.clsid);
  job.flags = alternate ? 1u : 0u;
  host::SettingList settings;
  host::SettingsLayout layout;
  host::SettingGuide guide;
  bool readable = false;
  {
    // This instance serves only to read the settings, their layout and the guide. It is released
    // at the end of the block, before the filter is run through job.create.
    host::ComPtr<IBitmapColorFilter> probe;
    const HRESULT hr = job.create(probe);
    if (FAILED(hr)) return Fail(name + ": cannot create the filter");
    status = host::ReadFilterSettings(probe.get(), settings, readable, &layout);
    if (!status.ok) return Fail(name + ": " + status.message);
    // Must be taken inside the block, while the probe still exists.
    guide = host::SettingGuide::Of(probe.get());
  }
  // A filter whose settings cannot be read may still run as it is. Only a request to change them
  // is refused, since there would be nothing to check the names, types and ranges against.
  if (!changes.empty() && !readable) {
    return Fail(name +
                ": its settings cannot be read (it has no option page here), so --set, "
                "--band and --fill cannot be checked");
  }
  if (!host::ApplySettingChanges(settings, guide, layout.fills, changes, error)) {
    return Fail(name + ": " + error);
  }
  // job keeps a pointer to the local list, so settings must outlive ApplyToDocument. With
  // unreadable or empty settings the pointer is left as it was and the filter gets none from here.
  if (readable && !settings.empty()) job.settings = &settings;

  if (hasSelect) options.selection = &selection;
  // Stays in force until the function returns, so it covers the writing of the file as well as the
  // filter's run.
  host::InterruptScope interrupts;
  host::ProgressMeter progress = host::ProgressMeter::ForTerminal("apply " + name);
  // Turns the meter's result into the driver's yes or no: anything but S_OK becomes false. The
  // meter is captured by reference and so must outlive each use of options.
  options.progress = [&progress](double fraction) {
    return progress.Report(static_cast<float>(fraction)) == S_OK;
  };
  int pictures = 0;
  status = host::ApplyToDocument(job, document, options, choice, &pictures);
  // Tested before status, because a cancelled run may also come back as a failure and would then
  // be reported as an error of the filter.
  if (progress.cancelled()) return Cancelled(args[2]);
  if (!status.ok) return Fail(name + ": " + status.message);
  // The same meter carries on through the export, so the writing can be cancelled too, as the test
  // after it shows.
  output.progress = &progress;
  host::ConvertReport report;
  // source goes along with the changed document so that the settings of the input file are at hand
  // when the output has the same format.
  status = host::WriteLikeSource(document, outPath, output, source, report);
  progress.Finish();
  // The notes are printed before status is looked at, so they appear even when the write failed.
  for (const std::string& note : report.notes) Note(note);
  if (!status.ok) return progress.cancelled() ? Cancelled(args[2]) : Fail(status.message);
  // Reached only after a successful write, so a failed or cancelled run delivers nothing.
  if (!streams.Deliver(error)) return Fail(error);
  // A picture here is one layer of one frame: 3 frames of 2 layers make 6, and with --frame 0 the
  // message reads 2 of 6.
  const int all = document.frameCount() * document.layerCount();
  if (all == 1) {
    Say("applied %s to %dx%d pixels: %s\n", name.c_str(), document.width, document.height,
        args[2].c_str());
  } else {
    Say("applied %s to %d of %d pictures (%d frame%s x %d layer%s) of %dx%d pixels: %s\n",
        name.c_str(), pictures, all, document.frameCount(), document.frameCount() == 1 ? "" : "s",
        document.layerCount(), document.layerCount() == 1 ? "" : "s", document.width,
        document.height, args[2].c_str());
  }
  return 0;
}

// Constructing this static object registers the command before main runs; nothing in this code
// refers to it by name.
const CommandRegistration kApply({"apply", "apply PLUGIN IN OUT [--set NAME=V]... [OPTIONS]",
                                  "run a color filter over a picture (OPTIONS: --band K=C, "
                                  "--fill MODE[,C], --select S, --color C, --alt-color C, "
                                  "--replace-color C, --alternate, --threads N, --frame L, "
                                  "--layer L, --out-set NAME=V; kelvane apply --help)",
                                  40, ApplyCommand, kHelp});

}  // namespace
}  // namespace kelv::cli
