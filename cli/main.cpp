// kelvane: the command line of the reference host.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "host/plugin_catalog.h"
#include "host/progress_meter.h"

#ifndef KELV_VERSION
#define KELV_VERSION "unknown"
#endif

namespace {

using kelv::cli::Args;

// What every command takes, whatever its own options are.
struct CommonOptions {
  bool help = false;
  bool quiet = false;
  kelv::host::ProgressMeter::Display progress = kelv::host::ProgressMeter::Display::kTerminal;
};

// Splits "--option=value" into two arguments at the first '=' and takes the options
// every command shares out of args. Nothing after a "--" is touched.
CommonOptions TakeCommonOptions(Args& args) {
  CommonOptions common;
  Args kept;
  bool literal = false;
  for (const std::string& arg : args) {
    if (literal || arg == "--") {
      literal = true;
      kept.push_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      common.help = true;
    } else if (arg == "--quiet" || arg == "-q") {
      common.quiet = true;
    } else if (arg == "--progress") {
      common.progress = kelv::host::ProgressMeter::Display::kAlways;
    } else if (arg == "--no-progress") {
      common.progress = kelv::host::ProgressMeter::Display::kNever;
    } else if (const size_t equals = arg.find('=');
               arg.rfind("--", 0) == 0 && equals != std::string::npos && equals > 2) {
      kept.push_back(arg.substr(0, equals));
      kept.push_back(arg.substr(equals + 1));
    } else {
      kept.push_back(arg);
    }
  }
  args = std::move(kept);
  if (common.quiet) common.progress = kelv::host::ProgressMeter::Display::kNever;
  return common;
}

const kelv::cli::CommandInfo* FindCommand(const std::string& name) {
  static const std::vector<kelv::cli::CommandInfo> commands = kelv::cli::Commands();
  for (const kelv::cli::CommandInfo& command : commands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int Help(const Args& args) {
  if (args.empty() || args[0] == "help") {
    kelv::cli::PrintOverview(stdout);
    return 0;
  }
  if (args[0] == "--man") {
    // The build writes the installed page with "help --man FILE".
    if (args.size() < 2) {
      kelv::cli::PrintManualPage(stdout, KELV_VERSION);
      return 0;
    }
    std::string error;
    if (!kelv::cli::WriteTextFile(args[1], kelv::cli::ManualPage(KELV_VERSION), error))
      return kelv::cli::Fail(error);
    return 0;
  }
  const kelv::cli::CommandInfo* command = FindCommand(args[0]);
  if (!command) return kelv::cli::Fail("no command '" + args[0] + "' (see kelvane help)");
  kelv::cli::PrintCommandHelp(stdout, *command);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kelv::host::EndCleanlyOnSignals();
  Args args(argv + 1, argv + argc);
  const CommonOptions common = TakeCommonOptions(args);
  kelv::cli::SetQuiet(common.quiet);
  kelv::host::ProgressMeter::SetDisplay(common.progress);
  if (args.empty()) {
    if (common.help) return Help({});
    kelv::cli::PrintOverview(stderr);
    return 2;
  }
  const std::string name = args[0];
  args.erase(args.begin());
  if (name == "--version" || name == "version") {
    std::printf("kelvane %s\n", KELV_VERSION);
    return 0;
  }
  if (name == "help") return Help(args);
  const kelv::cli::CommandInfo* command = FindCommand(name);
  if (!command) return kelv::cli::Fail("unknown command '" + name + "' (see kelvane --help)");
  if (common.help) {
    kelv::cli::PrintCommandHelp(stdout, *command);
    return 0;
  }
  kelv::host::SetNoteSink([](const std::string& text) { kelv::cli::Note(text); });
  if (const kelv::host::Status made = kelv::host::PrepareRegistryFolder(); !made.ok)
    return kelv::cli::Fail(made.message);
  // "--" ends the options; what follows may look like one ("kelvane demo -- --x").
  if (auto it = std::find(args.begin(), args.end(), "--"); it != args.end()) args.erase(it);
  const int status = command->run(std::move(args));
  // A stop signal that came while the command could still clean up after itself.
  const int signal = kelv::host::StopSignal();
  return signal != 0 ? 128 + signal : status;
}
