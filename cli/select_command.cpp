// kelvane select: changes a selection, given as a grey picture, with a selection
// modifier and writes the result as a grey picture.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/apply_driver.h"
#include "host/effect_driver.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"

namespace kelv::cli {
namespace {

// Runs one selection modifier over a coverage mask and saves the changed mask. SelectCommand takes
// the options off first, then finds the plug-in, loads the mask, lets the modifier change the
// selection in place and turns it back into a picture through MaskPicture. The output is written
// last, so a bad argument, plug-in or input ends the command before that. Progress and
// cancellation go through one meter, which is asked again after the write.
constexpr const char* kUsage =
    "usage: kelvane select MODIFIER IN_MASK OUT_MASK [--set NAME=VALUE]...";
constexpr const char* kHelp =
    "usage: kelvane select MODIFIER IN_MASK OUT_MASK [--set NAME=VALUE]...\n"
    "\n"
    "Changes the selection IN_MASK with the selection modifier MODIFIER (Feather, Expand,\n"
    "Contract) and writes the result to OUT_MASK as an opaque grey picture (white fully\n"
    "selected, black not). IN_MASK's alpha is the coverage, or its grey level when it is\n"
    "opaque throughout.\n"
    "\n"
    "  --set amount=R  the amount in pixels, from 0 to the limit stored for the\n"
    "                  modifier (100 unless the registry says otherwise)\n";

// The coverage as an opaque grey picture.
host::Image MaskPicture(const host::Selection& selection) {
  // The picture takes the selection's size, so each pixel has exactly one coverage value.
  host::Image image(selection.width(), selection.height());
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint16_t v = host::Widen(selection.at(x, y));
      // Full alpha makes the picture opaque throughout, so a later run reads its grey level as the
      // coverage.
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
  }
  return image;
}

int SelectCommand(Args args) {
  std::string error;
  std::vector<std::string> assignments;
  // Collects repeated --set options in the order given. The loop ends both when none is left and
  // on a malformed one, so error has to be tested after it.
  for (std::string value; TakeOption(args, "--set", value, error);) assignments.push_back(value);
  if (!error.empty()) return Fail(error);
  for (const std::string& arg : args) {
    // A lone "-" passes as an ordinary argument because of the length test.
    if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
    }
  }
  if (args.size() != 3) return Fail(kUsage);
  host::Status status = host::EnsurePluginsRegistered();
  host::PluginDescription plugin;
  if (status.ok) status = host::FindPlugin(args[0], plugin);
  if (!status.ok) return Fail(status.message);
  host::Image picture;
  if (!host::ReadPicture(args[1], picture, error)) return Fail(error);
  host::Selection selection = host::Selection::FromMaskImage(picture);
  const std::string name = host::DisplayName(plugin);
  // Only a note: an empty selection is still handed to the modifier and written.
  if (selection.Bounds().right == 0) {
    std::fprintf(stderr, "%s: the selection is empty\n", name.c_str());
  }
  host::InterruptScope interrupts;
  host::ProgressMeter meter = host::ProgressMeter::ForTerminal("select " + name);
  // Only S_OK lets the work go on. S_FALSE also counts as a success code, so SUCCEEDED would not
  // do here.
  auto progress = [&meter](float fraction) { return meter.Report(fraction) == S_OK; };
  status = host::ApplySelectionModifier(plugin, selection, assignments, progress);
  meter.Finish();
  // Tested before the status, so that a cancelled run is reported as cancelled and not as a
  // failure of the modifier.
  if (meter.cancelled()) return Cancelled(args[2]);
  if (!status.ok) return Fail(status.message);
  if (!host::WritePicture(args[2], MaskPicture(selection), error)) {
    // The interrupt scope is still open during the write, so a failed write may stem from a
    // cancellation as well.
    return meter.cancelled() ? Cancelled(args[2]) : Fail(error);
  }
  Say("%s: %dx%d selection: %s\n", name.c_str(), selection.width(), selection.height(),
      args[2].c_str());
  return 0;
}

const CommandRegistration kSelect({"select", "select MODIFIER IN_MASK OUT_MASK [--set I=V]...",
                                   "change a selection given as a grey picture with a "
                                   "selection modifier",
                                   61, SelectCommand, kHelp});

}  // namespace
}  // namespace kelv::cli
