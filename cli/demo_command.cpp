// kelvane demo DIR: runs every registered demo step into DIR.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "cli/command.h"

namespace kelv::cli {
namespace {

int DemoCommand(Args args) {
  if (args.size() != 1) return Fail("usage: kelvane demo DIR");
  const std::string dir = args[0];
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return Fail("cannot create " + dir);
  for (const DemoStep& step : DemoSteps()) {
    std::fprintf(stderr, "demo: %s\n", step.name);
    std::string error;
    if (!step.run(dir, error)) return Fail(std::string(step.name) + ": " + error);
  }
  std::printf("demo written to %s\n", dir.c_str());
  return 0;
}

const CommandRegistration kDemo({"demo", "demo DIR", "write what the host can show into DIR", 90,
                                 DemoCommand});

}  // namespace
}  // namespace kelv::cli
