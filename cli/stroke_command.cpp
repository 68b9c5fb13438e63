// kelvane stroke: strokes a polyline or Bezier path with a brush directly, as a host
// does when a tool asks it to stroke a path.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/draw_support.h"
#include "host/apply_driver.h"
#include "host/canvas_frame.h"
#include "host/drawing_host.h"
#include "host/setting_text.h"
#include "server/interface_ids.h"

namespace kelv::cli {
namespace {

// Paints one path onto a picture without any tool. StrokeCommand sorts out the arguments, creates
// the brush and applies its settings, reads IN, and sets up a DrawingHost over that image. The
// path text becomes a path in the canvas services, which the host strokes with the brush. OUT is
// written only after the stroke has succeeded.
constexpr const char* kUsage =
    "usage: kelvane stroke BRUSH IN OUT --path \"X,Y X,Y [c X,Y X,Y X,Y] [m X,Y] ...\" "
    "[--brush-set NAME=VALUE]... [--color C] [--aliased]";

constexpr const char* kHelp =
    "Strokes the path with the brush BRUSH over the picture IN and writes OUT. Points "
    "are\npicture pixels (origin top left, y down): consecutive points are joined by "
    "straight\nsegments, 'c' takes the next three points as a cubic Bezier (two controls "
    "and its\nend) from the current point, 'm' starts a new piece; a single point is a "
    "click.\n--brush-set NAME=VALUE (or INDEX=VALUE, as kelvane info BRUSH lists them) makes "
    "a brush\nsetting on the brush's page as a user would, in the order given: with "
    "lock-sizes on (the\ndefault) the height follows the width, so give lock-sizes=0 "
    "before a height of its own.\n--color is the paint colour (RRGGBB[AA], default "
    "000000), --aliased turns anti-aliasing off.\n";

int StrokeCommand(Args args) {
  std::string error, pathText, colourText;
  std::vector<std::string> brushSets;
  // Each pass takes one more --brush-set, which keeps their order. The loop also ends on an error,
  // and the checks below then skip the other options so that the first message survives.
  for (std::string value; TakeOption(args, "--brush-set", value, error);) {
    brushSets.push_back(value);
  }
  const bool hasPath = error.empty() && TakeOption(args, "--path", pathText, error);
  const bool hasColour = error.empty() && TakeOption(args, "--color", colourText, error);
  if (!error.empty()) return Fail(error);
  const bool aliased = TakeFlag(args, "--aliased");
  for (const std::string& arg : args) {
    // The known options are gone by now, so what still begins with a dash is unknown. A lone "-"
    // passes as an ordinary argument.
    if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
    }
  }
  if (args.size() != 3 || !hasPath) return Fail(kUsage);
  host::CanvasColors colours;
  if (hasColour && !host::ParseColour(colourText, colours.paint, error)) {
    return Fail("--color: " + error);
  }

  // Needed before CreateKind can find a brush; the command line is checked first, so a mistake in
  // it is reported without this work.
  host::Status result = host::EnsurePluginsRegistered();
  if (!result.ok) return Fail(result.message);
  host::ComPtr<IPluginOptions> brush;
  std::string name;
  result =
      CreateKind(args[0], host::PluginKindName::kBrush, IID_IBitmapPixelFilter, 0x10, brush, name);
  if (!result.ok) return Fail(result.message);
  result = ApplySettingTexts(brush.get(), name, brushSets);
  if (!result.ok) return Fail(result.message);

  host::Image image;
  if (!host::ReadPicture(args[1], image, error)) return Fail(error);
  // Judged on the picture as read, before the stroke changes it, so that the depth of OUT follows
  // IN and not the paint.
  const bool deep = host::HasFinerSamples(image);
  host::Selection selection(image.width, image.height);
  host::DrawingHost host(image, selection);
  host.SetBrush(static_cast<IBitmapPixelFilter*>(brush.get()));
  host.canvas().SetColors(colours);
  host.canvas().SetAntialias(!aliased);
  host::CanvasServices& services = host.canvas().services();
  int32_t path = 0;
  services.CreatePath(&path);
  // The text counts y from the top and the host's rows run the other way, so the height is needed
  // to convert.
  if (!host::AddPathText(pathText, image.height, services, path, error)) return Fail(error);
  RECT changed{};
  const HRESULT hr = host.StrokeWithBrush(*services.Segments(path), &changed);
  // The stroke reads the path's segments, so the path may go only afterwards; it is released
  // before hr is checked, which covers failure too.
  services.DestroyPath(&path);
  if (FAILED(hr)) return Fail(FailureText(name, "the stroke", hr));
  if (!host::WritePicture(args[2], image, error, deep)) return Fail(error);
  // Back to top-left coordinates, to match those the user typed in --path.
  const RECT shown = host::FlipRect(changed, image.height);
  Say("stroked with %s: dabs over (%d,%d)-(%d,%d): %s\n", name.c_str(), shown.left, shown.top,
      shown.right, shown.bottom, args[2].c_str());
  return 0;
}

// Constructed at program start, which makes the command known by its name along with its help
// text.
const CommandRegistration kStroke({"stroke", "stroke BRUSH IN OUT --path P [OPTIONS]",
                                   "stroke a polyline or Bezier path with a brush "
                                   "(--brush-set, --color, --aliased; kelvane stroke --help)",
                                   46, StrokeCommand, kHelp});

}  // namespace
}  // namespace kelv::cli
