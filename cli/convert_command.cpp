// kelvane convert IN OUT: reads IN with the import filter of its extension and writes
// OUT with the export filter of OUT's.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "host/export_driver.h"
#include "host/file_conversion.h"
#include "host/frame_sequence.h"
#include "host/import_driver.h"
#include "host/progress_meter.h"

namespace kelv::cli {
namespace {

constexpr int kCancelledStatus = 130;  // what a shell reports for a process ended by Ctrl-C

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

int ConvertCommand(Args args) {
  host::ConvertOptions options;
  std::string error;
  std::string value;
  // --out-set names the output's settings as apply does; --set is the older name.
  while (TakeOption(args, "--set", value, error)) options.assignments.push_back(value);
  if (!error.empty()) return Fail(error);
  while (TakeOption(args, "--out-set", value, error)) options.assignments.push_back(value);
  if (!error.empty()) return Fail(error);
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
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') return Fail("unknown option '" + arg + "'");
  }
  if (args.size() != 2) {
    return Fail(
        "usage: kelvane convert IN OUT [--out-set NAME=VALUE]... [--format N] [--layer N] "
        "[--no-gamma]");
  }
  host::Status status = host::EnsurePluginsRegistered();
  if (!status.ok) return Fail(status.message);

  host::InterruptScope interrupts;
  host::ProgressMeter progress = host::ProgressMeter::ForTerminal("");
  options.progress = &progress;
  host::ConvertReport report;
  status = host::ConvertFrames(args[0], args[1], options, report);
  for (const std::string& note : report.notes)
    std::fprintf(stderr, "kelvane: note: %s\n", note.c_str());
  if (!status.ok) {
    if (progress.cancelled()) {
      Fail("cancelled; " + args[1] + " was not written");
      return kCancelledStatus;
    }
    return Fail(status.message);
  }
  int32_t format = report.exportSettings.size() > host::kSettingFormat &&
                           report.exportSettings[host::kSettingFormat].type == kSettingInteger
                       ? report.exportSettings[host::kSettingFormat].integer.value
                       : -1;
  std::printf("%s -> %s: %d x %d, %d frame%s, %d layer%s (%s -> %s, format %d)\n", args[0].c_str(),
              args[1].c_str(), report.width, report.height, report.frames,
              report.frames == 1 ? "" : "s", report.layers, report.layers == 1 ? "" : "s",
              report.importer.name.c_str(), report.exporter.name.c_str(), format);
  return 0;
}

const CommandRegistration kConvert(
    {"convert", "convert IN OUT [--set NAME=V]... [--format N]",
     "convert a picture file; the extensions choose the import and export filters (also "
     "--out-set NAME=V, the same as --set; --layer N, --no-gamma)",
     50, ConvertCommand});

}  // namespace
}  // namespace kelv::cli
