// Shared pieces of the subcommands.
#include "cli/command.h"

#include <algorithm>
#include <cstdio>

namespace kelv::cli {

namespace {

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

bool TakeFlag(Args& args, const std::string& flag) {
  auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

bool TakeOption(Args& args, const std::string& option, std::string& value, std::string& error) {
  auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end()) return false;
  if (it + 1 == args.end()) {
    error = option + " needs a value";
    args.erase(it);
    return false;
  }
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace kelv::cli
