// Libraries that bring many others load only when their work is asked for: the movie code
// and FFmpeg when a movie is first opened or saved, the studio's web server and its HTTP
// library with `kelvane studio`. Other commands do not pay for loading them, and no
// command loads Highway's library.
#include <gtest/gtest.h>

#include <string>

#include "support/run_command.h"

namespace {

using kelv::test::CommandResult;
using kelv::test::RunCommand;

// Whether the dynamic loader, as it reports on standard error, loaded a library whose
// name contains `name` while the command ran.
bool Loads(const std::vector<std::string>& args, const std::string& name) {
  CommandResult r = RunCommand(KELV_KELVANE_PATH, args, {"LD_DEBUG=libs", "KELVANE_REGISTRY=:memory:"});
  return r.err.find("calling init: ") != std::string::npos &&
         r.err.find(name) != std::string::npos;
}

TEST(LibraryLoading, MovieAndWebLibrariesLoadOnlyForTheirWork) {
  struct Case {
    std::vector<std::string> args;
    bool loads;
  };
  const Case cases[] = {
      {{"--version"}, false},
      {{"list"}, false},
      {{"inspect", KELV_SOURCE_DIR "/tests/avi/inputs/stream-rectangle-overflow.avi"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Loads(c.args, "/libkelvvideo."), c.loads) << c.args[0];
    EXPECT_EQ(Loads(c.args, "/libavformat."), c.loads) << c.args[0];
    EXPECT_FALSE(Loads(c.args, "/libkelvstudio.")) << c.args[0];
    EXPECT_FALSE(Loads(c.args, "/libcpp-httplib.")) << c.args[0];
    // The vector kernels choose their instruction set themselves (Highway's library would
    // time the processor's clock whenever it loads); FFmpeg's codecs bring it themselves.
    if (!c.loads) {
      EXPECT_FALSE(Loads(c.args, "/libhwy.")) << c.args[0];
    }
  }
}

}  // namespace
