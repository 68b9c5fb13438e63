// kelvane: the command line of the reference host.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs("usage: kelvane COMMAND [ARGS]\n\ncommands:\n", out);
  for (const kelv::cli::CommandInfo& command : kelv::cli::Commands()) {
    std::string usage = command.usage;
    std::fprintf(out, "  %-44s %s\n", usage.c_str(), command.help);
  }
  std::fputs(
      "\nPlug-ins are found through the registry: $KELVANE_REGISTRY, else\n"
      "$XDG_CONFIG_HOME/kelvane/registry.db (~/.config/kelvane/registry.db). When nothing is\n"
      "registered, the module beside kelvane is registered first.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
      std::strcmp(argv[1], "help") == 0) {
    PrintUsage(stdout);
    return 0;
  }
  kelv::cli::Args args(argv + 2, argv + argc);
  for (const kelv::cli::CommandInfo& command : kelv::cli::Commands()) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(std::move(args));
  }
  return kelv::cli::Fail(std::string("unknown command '") + argv[1] + "' (see kelvane --help)");
}
