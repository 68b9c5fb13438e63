// The subcommands of kelvane and what they share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::cli {

using Args = std::vector<std::string>;

// Prints "kelvane: <message>" on stderr and returns the failure exit status.
int Fail(const std::string& message);

// Removes a flag from args; true when it was there.
bool TakeFlag(Args& args, const std::string& flag);
// Removes "--option VALUE" from args; false when absent; an error when the value is
// missing.
bool TakeOption(Args& args, const std::string& option, std::string& value, std::string& error);

// One subcommand. Each command file registers its own with a static
// CommandRegistration, so adding a command touches no shared list.
struct CommandInfo {
  const char* name;
  const char* usage;  // e.g. "list [--kind KIND] [--json]", shown by --help
  const char* help;   // one line
  int order;          // position in the help text
  int (*run)(Args args);
};

struct CommandRegistration {
  explicit CommandRegistration(const CommandInfo& info);
};

// The registered commands, sorted by order.
std::vector<CommandInfo> Commands();

// A step of `kelvane demo`: writes its part into dir and returns false (with a
// message) on failure. Each feature registers its step; steps run by order.
struct DemoStep {
  const char* name;
  int order;
  bool (*run)(const std::string& dir, std::string& error);
};
struct DemoStepRegistration {
  explicit DemoStepRegistration(const DemoStep& step);
};
std::vector<DemoStep> DemoSteps();

// A value as upper-case hexadecimal with a "0x" prefix and no padding: "0x1F".
std::string Hex(uint32_t value);

// Writes text to path; false (and a message) on failure.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace kelv::cli
