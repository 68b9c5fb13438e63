// The subcommands of kelvane and what they share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelv::cli {

using Args = std::vector<std::string>;

// Prints "kelvane: <message>" on stderr and returns the failure exit status.
int Fail(const std::string& message);

// -q/--quiet, taken by main before any command runs: Say and Note print nothing.
void SetQuiet(bool quiet);
bool Quiet();
// What a command says when it did its work (printf-style), on stdout, or on stderr
// while standard output carries a file ("-").
[[gnu::format(printf, 1, 2)]] void Say(const char* format, ...);
// "kelvane: note: <text>" on stderr.
void Note(const std::string& text);
// Marks standard output as carrying a file's bytes.
void SetStandardOutputTaken();
// Says that the command stopped before writing out and returns the exit status of a
// stop by signal: 128 plus the signal's number (130 for Ctrl-C).
int Cancelled(const std::string& out);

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
  // The full help text (kelvane help COMMAND and the manual page), after usage and help;
  // null for none.
  const char* manual = nullptr;
};

struct CommandRegistration {
  explicit CommandRegistration(const CommandInfo& info);
};

// The registered commands, sorted by order.
std::vector<CommandInfo> Commands();

// The list of commands (kelvane --help), one command's full help (kelvane help
// COMMAND, kelvane COMMAND --help) and the manual page made from the same texts.
void PrintOverview(std::FILE* out);
void PrintCommandHelp(std::FILE* out, const CommandInfo& command);
std::string ManualPage(const char* version);
void PrintManualPage(std::FILE* out, const char* version);
// text wrapped at width columns, every line after the first indented by indent spaces.
std::string Wrap(const std::string& text, size_t width, size_t indent);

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
