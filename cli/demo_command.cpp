// kelvane demo DIR: runs every registered demo step into DIR.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "cli/command.h"
#include "host/progress_meter.h"

namespace kelv::cli {
namespace {

// Creates DIR if needed, then runs the registered steps in the order DemoSteps gives them. The
// first step that fails ends the command, and the output of earlier steps stays in DIR.
int DemoCommand(Args args) {
  if (args.size() != 1) return Fail("usage: kelvane demo DIR");
  const std::string dir = args[0];
  if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return Fail("cannot create " + dir);
  const std::vector<DemoStep> steps = DemoSteps();
  host::ProgressMeter meter = host::ProgressMeter::ForTerminal("demo");
  for (size_t i = 0; i < steps.size(); ++i) {
    meter.SetLabel(std::string("demo: ") + steps[i].name);
    // The fraction counts finished steps, so four steps report 0, 0.25, 0.5 and 0.75; Finish
    // closes the meter.
    meter.Report(static_cast<float>(i) / static_cast<float>(steps.size()));
    std::string error;
    if (!steps[i].run(dir, error)) return Fail(std::string(steps[i].name) + ": " + error);
  }
  meter.Finish();
  Say("demo written to %s\n", dir.c_str());
  return 0;
}

const CommandRegistration kDemo({"demo", "demo DIR", "write what the host can show into DIR", 90,
                                 DemoCommand});

}  // namespace
}  // namespace kelv::cli
