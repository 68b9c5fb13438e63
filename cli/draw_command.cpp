// kelvane draw: runs a drawing tool's gesture on a picture as a host sends it, or draws
// a stored object again through the tool's Draw.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/draw_support.h"
#include "cli/settings_json.h"
#include "cli/text_draw_options.h"
#include "host/apply_driver.h"
#include "host/canvas_frame.h"
#include "host/drawing_host.h"
#include "host/setting_text.h"
#include "server/interface_ids.h"
#include "win32/crt.h"

namespace kelv::cli {
namespace {

// Takes the options out of args until only TOOL, IN and OUT remain, then creates the tool and the
// brush and puts them into a DrawingHost over the picture read from IN. Either a parsed gesture or
// a stored object is then drawn into that same picture. OUT is written from it afterwards,
// followed by the selection or the paths when the mode asks for them. Each failure returns at
// once, so outputs written before it remain.
constexpr const char* kUsage =
    "usage: kelvane draw TOOL IN OUT [--mode draw|select|path] [--brush BRUSH "
    "[--brush-set NAME=VALUE]...] [--color C] [--set NAME=VALUE]... [--outline] [--aliased] "
    "(--gesture \"down X,Y; move X,Y; up X,Y\" | --replay SETTINGS.json) [--save SETTINGS.json] "
    "[--status] (kelvane draw --help explains them)";

constexpr const char* kHelp =
    "usage: kelvane draw TOOL IN OUT [OPTIONS]\n"
    "\n"
    "Runs the drawing tool TOOL over the picture IN and writes OUT, as a host does: the\n"
    "gesture's button-down, moves and button-up go to the tool, which previews, commits\n"
    "and draws through the host's canvas with the brush and the paint colour.\n"
    "\n"
    "  --gesture G         the steps, separated by ';': down X,Y, move X,Y, up X,Y, each\n"
    "                      followed by the keys held (shift, ctrl, alt); 'up X,Y cancel'\n"
    "                      or 'cancel' ends it with the cancel flag (nothing committed).\n"
    "                      Points are picture pixels, origin at the top left, y down; they\n"
    "                      may lie outside the picture\n"
    "  --replay FILE       draw the object stored in FILE (written by --save) again through\n"
    "                      the tool's Draw instead of a gesture\n"
    "  --save FILE         store the tool's settings (its last object) after the gesture\n"
    "  --mode M            draw (default), select (OUT is the picture; the selection the\n"
    "                      tool makes goes to OUT-selection.png as grey levels) or path\n"
    "                      (the paths the tool makes go to OUT.svg)\n"
    "  --brush BRUSH       the brush that strokes lines and outlines (default Round)\n"
    "  --brush-set N=V     a setting of the brush by name or number (kelvane info BRUSH),\n"
    "                      made on the brush's page as a user would: with lock-sizes on\n"
    "                      (the default) the height follows the width\n"
    "  --set N=V           a setting of the tool by name or number (kelvane info TOOL)\n"
    "  --color C           the paint colour, RRGGBB[AA] (default 000000)\n"
    "  --outline           closed shapes are stroked with the brush instead of filled\n"
    "  --aliased           draw without anti-aliasing\n"
    "  --status            print the status texts after every step\n"
    "\n"
    "The text tool (BMPDrawFont) also takes --at X,Y (a click there in place of --gesture),\n"
    "--text \"...\" or --rtf FILE, --font FACE, --size PT, --bold, --italic,\n"
    "--align left|centre|right and --bitmap (glyph bitmaps instead of outlines).\n";

// OUT with its extension replaced by suffix.
std::string Beside(const std::string& out, const std::string& suffix) {
  // A dot counts only after the last slash: "a/pic.png" with "-selection.png" gives
  // "a/pic-selection.png", while "out.d/pic" has no extension and just gets the suffix appended.
  const size_t slash = out.find_last_of('/');
  const size_t dot = out.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? out.substr(0, dot) : out) + suffix;
}

int DrawCommand(Args args) {
  std::string error;
  std::vector<std::string> sets, brushSets;
  // TakeOption returns false both when no --set is left and when one is malformed, so error has to
  // be tested after the loop. The texts keep their command-line order, which is the order they are
  // applied in.
  for (std::string value; TakeOption(args, "--set", value, error);) sets.push_back(value);
  if (!error.empty()) return Fail(error);
  for (std::string value; TakeOption(args, "--brush-set", value, error);) {
    brushSets.push_back(value);
  }
  if (!error.empty()) return Fail(error);
  std::string modeText = "draw", brushQuery = "TALIX.BMPRoundPF", colourText, gestureText,
              replayPath, savePath;
  // An absent option leaves the default in place. Each later call runs only while error is empty,
  // so the first message is the one reported.
  TakeOption(args, "--mode", modeText, error);
  if (error.empty()) TakeOption(args, "--brush", brushQuery, error);
  const bool hasColour = error.empty() && TakeOption(args, "--color", colourText, error);
  bool hasGesture = error.empty() && TakeOption(args, "--gesture", gestureText, error);
  const bool hasReplay = error.empty() && TakeOption(args, "--replay", replayPath, error);
  const bool hasSave = error.empty() && TakeOption(args, "--save", savePath, error);
  if (!error.empty()) return Fail(error);
  const bool outline = TakeFlag(args, "--outline");
  const bool aliased = TakeFlag(args, "--aliased");
  const bool status = TakeFlag(args, "--status");
  TextDrawOptions text;
  if (!TakeTextDrawOptions(args, text, error)) return Fail(error);
  // The text options stand in for a gesture only when --gesture is absent. Together with --replay
  // they still set hasGesture, so the either-or test below refuses the pair.
  if (text.used && !hasGesture) gestureText = text.gesture, hasGesture = true;
  // Appended after the --set texts and therefore applied later: where both name the same setting,
  // the text option wins.
  sets.insert(sets.end(), text.sets.begin(), text.sets.end());
  // Runs after every known option has been taken, so a remaining dash word is unknown. A lone "-"
  // passes as a positional argument.
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
    }
  }
  if (args.size() != 3) return Fail(kUsage);
  // Equal flags mean both or neither was given; exactly one is needed.
  if (hasGesture == hasReplay)
    return Fail(std::string("give either --gesture or --replay (") + kUsage + ")");

  host::DrawMode mode = host::DrawMode::kDraw;
  if (modeText == "select") {
    mode = host::DrawMode::kSelect;
  } else if (modeText == "path") {
    mode = host::DrawMode::kPath;
  } else if (modeText != "draw") {
    return Fail("--mode is draw, select or path, not '" + modeText + "'");
  }
  // Stays unchanged after it is handed to the canvas, because the end of the command compares the
  // canvas colours with it to find what a tool picked.
  host::CanvasColors colours;
  if (hasColour && !host::ParseColour(colourText, colours.paint, error)) {
    return Fail("--color: " + error);
  }
  // The gesture and the replay file are parsed before any plug-in is created, so a malformed one
  // ends the command with OUT untouched.
  std::vector<host::GestureEvent> events;
  if (hasGesture && !host::ParseGesture(gestureText, events, error)) {
    return Fail("--gesture: " + error);
  }
  host::SettingList stored;
  std::string storedTool;
  if (hasReplay && !ReadSettingsJson(replayPath, storedTool, stored, error)) return Fail(error);

  host::Status result = host::EnsurePluginsRegistered();
  if (!result.ok) return Fail(result.message);
  const std::string& toolQuery = args[0];
  host::ComPtr<IPluginOptions> toolObject;
  std::string toolName;
  // The mode goes to the tool as its host context category and again to host.SetMode below; keep
  // the two the same.
  result = CreateKind(toolQuery, host::PluginKindName::kTool, IID_IBitmapTool,
                      static_cast<uint32_t>(mode), toolObject, toolName);
  if (!result.ok) return Fail(result.message);
  // The cast relies on CreateKind having asked for IID_IBitmapTool. The raw pointer is borrowed:
  // toolObject holds the reference and has to outlive its use.
  auto* tool = static_cast<IBitmapTool*>(toolObject.get());
  if (hasReplay) {
    // A count that cannot be read is taken as 0, which refuses a file with settings in it. The
    // stored tool name does not take part in the test, it only completes the message.
    uint32_t expected = 0;
    if (FAILED(tool->GetSettingCount(&expected))) expected = 0;
    if (stored.size() != expected) {
      return Fail("--replay: " + replayPath + " holds " + std::to_string(stored.size()) +
                  " settings, " + toolName + " takes " + std::to_string(expected) +
                  (storedTool.empty() ? "" : " (the file was saved from " + storedTool + ")"));
    }
    // FALSE because no option page is open here; ApplySettingTexts passes TRUE while its page
    // exists.
    const HRESULT hr = tool->SetSettings(stored.data(), stored.size(), FALSE);
    if (FAILED(hr)) return Fail(FailureText(toolName, "taking the stored settings", hr));
  }
  // Comes after the stored settings, so --set can alter a replayed object. With no texts it
  // returns without building a page.
  result = ApplySettingTexts(tool, toolName, sets);
  if (!result.ok) return Fail(result.message);

  host::ComPtr<IPluginOptions> brushObject;
  std::string brushName;
  // A brush is created in every mode and for a replay too, so a bad --brush fails even if the tool
  // would not stroke with it.
  result = CreateKind(brushQuery, host::PluginKindName::kBrush, IID_IBitmapPixelFilter, 0x10,
                      brushObject, brushName);
  if (!result.ok) return Fail(result.message);
  result = ApplySettingTexts(brushObject.get(), brushName, brushSets);
  if (!result.ok) return Fail(result.message);

  host::Image image;
  if (!host::ReadPicture(args[1], image, error)) return Fail(error);
  // Asked before anything is drawn, so the answer describes the picture as read and not samples
  // that drawing adds. WritePicture gets it at the end.
  const bool deep = host::HasFinerSamples(image);
  // The selection has the picture's size. The host works on these two objects themselves, and both
  // are read again for the output, so they have to live as long as the host.
  host::Selection selection(image.width, image.height);
  host::DrawingHost host(image, selection);
  host.SetMode(mode);
  host.SetBrush(static_cast<IBitmapPixelFilter*>(brushObject.get()));
  host.SetTool(tool);
  host.SetOutline(outline);
  host.canvas().SetColors(colours);
  host.canvas().SetAntialias(!aliased);

  HRESULT hr = S_OK;
  // A replay has no events, so it makes the commit sequence itself: prepare, render, commit. Each
  // call runs only if the one before succeeded, and the rectangle RenderTool fills in is what
  // Commit receives. No steps are recorded, so --status prints nothing here.
  if (hasReplay) {
    host::ToolSite& site = host.site();
    RECT changed{};
    hr = site.PrepareCommit();
    if (SUCCEEDED(hr)) hr = host.canvas().RenderTool(&changed);
    if (SUCCEEDED(hr)) hr = site.Commit(&changed);
    if (FAILED(hr)) return Fail(FailureText(toolName, "drawing the stored object", hr));
  } else {
    std::vector<host::GestureStep> steps;
    // The steps are printed before hr is tested, so a gesture that fails midway still shows the
    // texts of the steps recorded.
    hr = host::RunGesture(tool, host, events, &steps);
    if (status) {
      for (const host::GestureStep& step : steps) {
        // The tools write their texts in the ANSI code page (the degree sign is 0xB0).
        std::printf("%s: prompt \"%s\" info \"%s\"\n", step.event.c_str(),
                    AnsiToUtf8(step.prompt).c_str(), AnsiToUtf8(step.info).c_str());
      }
    }
    if (FAILED(hr)) {
      // The last recorded step names the place of the failure; with none recorded, back() would be
      // invalid, hence the general wording.
      return Fail(FailureText(toolName, steps.empty() ? "the gesture" : steps.back().event, hr));
    }
  }
  // Saved after drawing, so the file holds the settings the gesture left in the tool. The name
  // stored is the TOOL text as typed. A failed save returns before OUT is written.
  if (hasSave && !WriteSettingsJson(savePath, tool, toolQuery, error)) return Fail(error);

  if (!host::WritePicture(args[2], image, error, deep)) return Fail(error);
  Say("drew with %s on %dx%d pixels: %s\n", toolName.c_str(), image.width, image.height,
      args[2].c_str());
  // What the eye dropper and the zoom tool hand to the host.
  const host::CanvasColors& after = host.canvas().colors();
  const std::pair<const char*, const Pixel64*> picked[] = {
      {"paint", &after.paint}, {"alternate", &after.alternate}, {"replace", &after.replace}};
  // Has to keep the order of picked, as the loop pairs the two arrays by index.
  const Pixel64* before[] = {&colours.paint, &colours.alternate, &colours.replace};
  for (size_t i = 0; i < std::size(picked); ++i) {
    const Pixel64& p = *picked[i].second;
    // Only a changed colour is reported; a tool that picks the colour already set prints nothing.
    if (std::memcmp(&p, before[i], sizeof(p)) == 0) continue;
    std::printf("picked %02X%02X%02X%02X into the %s colour\n", host::Narrow(p.red),
                host::Narrow(p.green), host::Narrow(p.blue), host::Narrow(p.alpha),
                picked[i].first);
  }
  for (const host::Canvas::ZoomRequest& z : host.canvas().zoomRequests()) {
    // The row is flipped so that the point is printed with y down, as gestures give it. The zoom
    // is the canvas's final one, the same on each line; a factor of 1.5 prints as 150%.
    std::printf("zoom at %d,%d (target %d): %g%%\n", z.point[0],
                host::FlipRow(z.point[1], image.height), z.target, host.canvas().zoom() * 100);
  }
  // OUT is already on disk here, so a failure in either branch leaves it behind without its
  // companion file.
  if (mode == host::DrawMode::kSelect) {
    const std::string file = Beside(args[2], "-selection.png");
    if (!host::WritePngImage(file, host::SelectionPicture(selection), error)) return Fail(error);
    Say("selection: %s\n", file.c_str());
  } else if (mode == host::DrawMode::kPath) {
    const std::string file = Beside(args[2], ".svg");
    if (!WriteTextFile(file, host::PathsSvg(host.paths(), image.width, image.height), error)) {
      return Fail(error);
    }
    Say("paths: %s\n", file.c_str());
  }
  return 0;
}

const CommandRegistration kDraw({"draw", "draw TOOL IN OUT --gesture G [OPTIONS]",
                                 "run a drawing tool's gesture on a picture (--mode, --brush, "
                                 "--brush-set, --set, --color, --replay, --save, --status; "
                                 "kelvane draw --help)",
                                 45, DrawCommand, kHelp});

}  // namespace
}  // namespace kelv::cli
