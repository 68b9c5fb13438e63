// Shared pieces of the subcommands.
#include "cli/command.h"

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>

#include "host/output_file.h"
#include "host/progress_meter.h"

namespace kelv::cli {

namespace {

// Holds the command and demo-step tables, and the messages, argument parsing and text output that
// the subcommands share. Registration objects fill the tables, and Commands and DemoSteps return
// sorted copies. Each table is created at first use, because static objects in different source
// files are constructed in no fixed order, and is never destroyed. Two process-wide flags decide
// whether and where Say prints. The Take functions remove what they recognise from args, so
// whatever remains is positional or unknown.
std::vector<CommandInfo>& CommandTable() {
  static auto* table = new std::vector<CommandInfo>;
  return *table;
}

std::vector<DemoStep>& DemoTable() {
  static auto* table = new std::vector<DemoStep>;
  return *table;
}

}  // namespace

CommandRegistration::CommandRegistration(const CommandInfo& info) {
  CommandTable().push_back(info);
}

std::vector<CommandInfo> Commands() {
  std::vector<CommandInfo> commands = CommandTable();
  // The sort is not stable, so entries with equal order values may come out in either sequence.
  std::sort(commands.begin(), commands.end(),
            [](const CommandInfo& a, const CommandInfo& b) { return a.order < b.order; });
  return commands;
}

DemoStepRegistration::DemoStepRegistration(const DemoStep& step) {
  DemoTable().push_back(step);
}

std::vector<DemoStep> DemoSteps() {
  std::vector<DemoStep> steps = DemoTable();
  std::sort(steps.begin(), steps.end(),
            [](const DemoStep& a, const DemoStep& b) { return a.order < b.order; });
  return steps;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kelvane: %s\n", message.c_str());
  return 1;
}

namespace {
bool gQuiet = false;
bool gStandardOutputTaken = false;
}  // namespace

void SetQuiet(bool quiet) {
  gQuiet = quiet;
}

bool Quiet() {
  return gQuiet;
}

void Say(const char* format, ...) {
  if (gQuiet) return;
  std::va_list list;
  va_start(list, format);
  std::vfprintf(gStandardOutputTaken ? stderr : stdout, format, list);
  va_end(list);
}

void Note(const std::string& text) {
  if (!gQuiet) std::fprintf(stderr, "kelvane: note: %s\n", text.c_str());
}

void SetStandardOutputTaken() {
  gStandardOutputTaken = true;
}

int Cancelled(const std::string& out) {
  std::fprintf(stderr, "kelvane: cancelled; %s was not written\n", out.c_str());
  const int signal = host::StopSignal();
  // Without a recorded signal the status is that of Ctrl-C: 128 + 2 = 130.
  return 128 + (signal != 0 ? signal : SIGINT);
}

bool TakeFlag(Args& args, const std::string& flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

// Takes the first occurrence only, so a caller collects repeats in a loop. False means absent or
// lacking a value, and only error tells these apart.
bool TakeOption(Args& args, const std::string& option, std::string& value, std::string& error) {
  auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end()) return false;
  if (it + 1 == args.end()) {
    error = option + " needs a value";
    args.erase(it);
    return false;
  }
  // The value is copied before erase, which invalidates the iterator.
  value = *(it + 1);
  args.erase(it, it + 2);
  return true;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  return host::WriteOutput(
      path,
      [&](const std::string& temporary, std::string&) {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file) return false;
        bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // The file is closed even after a short write, and a failing close counts as failure
        // because buffered bytes may reach the disk only then.
        return std::fclose(file) == 0 && ok;
      },
      error);
}

}  // namespace kelv::cli
