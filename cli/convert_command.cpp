// kelvane convert IN OUT: reads IN with the import filter of its extension and writes
// OUT with the export filter of OUT's.
#include <cstdio>
#include <string>

#include "cli/avi_inspection.h"
#include "cli/command.h"
#include "cli/standard_streams.h"
#include "cli/video_options.h"
#include "host/export_driver.h"
#include "host/file_conversion.h"
#include "host/frame_folder.h"
#include "host/frame_sequence.h"
#include "host/import_driver.h"
#include "host/progress_meter.h"

namespace kelv::cli {
namespace {

// Turns the command line of convert into options, runs the conversion and reports the result.
// ConvertCommand first takes every known option out of args, so that exactly the two paths remain,
// then stages standard streams, resolves frame folders, converts and delivers the output.
// ParseFormat serves both numeric options: it accepts one to three decimal digits, so the value
// stays within 0 to 999 and cannot overflow. Failures end the command with a message before
// anything is delivered.
bool ParseFormat(const std::string& text, int32_t& out) {
  if (text.empty() || text.size() > 3) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// The order matters: options are parsed before plug-ins are registered or streams staged, so a
// mistyped command line fails early. Assignments from --set come before those from --out-set,
// whatever their order on the command line.
int ConvertCommand(Args args) {
  host::ReuseFreedPictureMemory();
  host::ConvertOptions options;
  std::string error;
  std::string value;
  // --out-set names the output's settings as apply does; --set is the older name.
  while (TakeOption(args, "--set", value, error)) options.assignments.push_back(value);
  // The loop also ends when the last option lacks its value, so error has to be looked at here:
  // "--set a=1 --set" stores a=1 and then fails.
  if (!error.empty()) return Fail(error);
  while (TakeOption(args, "--out-set", value, error)) options.assignments.push_back(value);
  if (!error.empty()) return Fail(error);
  // Taken once, unlike the settings above. A second --format stays in args and is refused below as
  // an unknown option.
  if (TakeOption(args, "--format", value, error)) {
    int32_t format = 0;
    if (!ParseFormat(value, format))
      return Fail("--format needs a buffer format number, not '" + value + "'");
    options.format = format;
  }
  if (!error.empty()) return Fail(error);
  if (TakeOption(args, "--layer", value, error)) {
    int32_t layer = 0;
    if (!ParseFormat(value, layer))
      return Fail("--layer needs a layer number, not '" + value + "'");
    options.layer = layer;
  }
  if (!error.empty()) return Fail(error);
  if (TakeFlag(args, "--no-gamma")) options.importOptionsWord |= host::kImportOptionNoGamma;
  // Has to run before the check for unknown options, which would otherwise refuse the video
  // options.
  if (!TakeVideoCompression(args, error)) return Fail(error);
  std::string inFormat, outFormat;
  TakeOption(args, "--in-format", inFormat, error);
  TakeOption(args, "--out-format", outFormat, error);
  // One check covers both format options, since TakeOption leaves error alone unless a value is
  // missing.
  if (!error.empty()) return Fail(error);
  for (const std::string& arg : args) {
    // A lone "-" has length 1 and passes, because it names a standard stream.
    if (arg.size() > 1 && arg[0] == '-') return Fail("unknown option '" + arg + "'");
  }
  if (args.size() != 2) {
    return Fail("usage: kelvane convert IN OUT [OPTIONS] (kelvane help convert)");
  }
  host::Status status = host::EnsurePluginsRegistered();
  if (!status.ok) return Fail(status.message);

  // Declared before streams and so destroyed after it, which keeps the scope open while the
  // streams are cleaned up.
  host::InterruptScope interrupts;
  StandardStreams streams;
  // Working copies go through staging and folder resolution, while args keeps the names as the
  // user typed them for the messages.
  std::string in = args[0], out = args[1];
  if (!streams.StageInput(in, inFormat, error) || !streams.StageOutput(out, outFormat, error))
    return Fail(error);
  host::ProgressMeter progress = host::ProgressMeter::ForTerminal("");
  options.progress = &progress;
  host::ConvertReport report;
  status = host::ResolveFrameFolders(in, out);
  // Runs only when the folders were resolved, so the first failure is the one reported.
  if (status.ok) status = host::ConvertFrames(in, out, options, report);
  // Notes are printed before the status is examined, so they appear for a failed conversion too.
  for (const std::string& note : report.notes) Note(note);
  if (!status.ok) {
    // Cancellation is tested first, since a stopped conversion also arrives here as a failed
    // status and needs the exit status of a signal.
    if (progress.cancelled()) return Cancelled(args[1]);
    // A movie the import refused says why.
    if (status.message.rfind(in + ": ", 0) == 0) return Fail(status.message + MovieRefusalNote(in));
    // Reached when the message does not begin with the input's path and a colon, so no movie note
    // is added to failures about something else.
    return Fail(status.message);
  }
  // Comes after the status check, so a failed or cancelled conversion never reaches delivery.
  if (!streams.Deliver(error)) return Fail(error);
  // The size is tested before the element is read. With too few settings, or one that is not an
  // integer, the summary shows format -1.
  int32_t format = report.exportSettings.size() > host::kSettingFormat &&
                           report.exportSettings[host::kSettingFormat].type == kSettingInteger
                       ? report.exportSettings[host::kSettingFormat].integer.value
                       : -1;
  // Printed through Say, so it is silent under --quiet and moves to standard error when standard
  // output is marked as carrying the file. The plural endings give "1 frame, 2 layers".
  Say("%s -> %s: %d x %d, %d frame%s, %d layer%s (%s -> %s, format %d)\n", args[0].c_str(),
      args[1].c_str(), report.width, report.height, report.frames, report.frames == 1 ? "" : "s",
      report.layers, report.layers == 1 ? "" : "s", report.importer.name.c_str(),
      report.exporter.name.c_str(), format);
  return 0;
}

constexpr const char* kManual =
    "Reads IN with an import filter and writes OUT with the export filter of OUT's\n"
    "extension. The importer is the one of the format IN's first bytes show, else the one\n"
    "of its extension, else the first that can open it. Extensions match without case\n"
    "and with their other spellings (.jpeg .jpe .jfif as .jpg, .dib as .bmp). When the\n"
    "two filters belong together, OUT takes IN's settings.\n"
    "\n"
    "  --format N        the buffer format OUT is written in (a filter that does not\n"
    "                    offer N says which it offers):\n"
    "                      0  1 bit, 2 colours      6  16 bits, 5-5-5 colour\n"
    "                      1  4 bits, 16 colours    7  24 bits, blue green red\n"
    "                      2  8 bits, 256 colours   8  32 bits, with alpha\n"
    "                      3  16 bits, indexed      9  64 bits, 16 a channel\n"
    "                      4  8 bits, grey\n"
    "  --set NAME=VALUE  a setting of the export filter, by name or number\n"
    "                    (kelvane info EXPORTER lists them); --out-set is the same\n"
    "  --layer N         keep only layer N (0 is the bottom one) of every frame\n"
    "  --no-gamma        read without gamma correction\n"
    "  --in-format EXT   the format of IN when it is '-' (standard input); without\n"
    "                    it the first bytes tell\n"
    "  --out-format EXT  the format of OUT when it is '-' (standard output)\n"
    "  --video-compressor DIB|MJPG, --video-quality 0..10000\n"
    "                    how an AVI OUT is compressed (this run only; the default\n"
    "                    is the registry's choice, else uncompressed)\n"
    "\n"
    "A line on standard error says what OUT cannot hold (frames, layers). Ctrl-C,\n"
    "SIGTERM or SIGHUP stop the command with 130, 143 or 129; OUT is then as it was.\n";

// Constructing this object adds the command to the shared table during static initialization. The
// 50 is its sort position in the help, not an identifier.
const CommandRegistration kConvert(
    {"convert", "convert IN OUT [--format N] [--set NAME=V]... [OPTIONS]",
     "convert a picture file from one format to another (OPTIONS: --layer N, --no-gamma, "
     "--in-format EXT, --out-format EXT, --video-compressor DIB|MJPG, --video-quality N)",
     50, ConvertCommand, kManual});

}  // namespace
}  // namespace kelv::cli
