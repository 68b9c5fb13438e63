// A command stopped by SIGINT, SIGTERM or SIGHUP while it writes: exit 128 + signal, no
// temporary file left, the output that was there before unchanged.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

class StopBySignal : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Noise compresses badly, so the PNG export runs long enough to be caught.
    WriteFileBytes(dir_->file("noise.bmp"), NoiseBmp(2400, 2400, 7));
    CommandResult listed = RunCommand(KELV_KELVANE_PATH, {"list"}, Environment());
    ASSERT_EQ(listed.status, 0) << listed.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::vector<std::string> Environment() {
    return {"KELVANE_REGISTRY=" + dir_->file("registry.db")};
  }
  static TempDir* dir_;
};
TempDir* StopBySignal::dir_ = nullptr;

struct StopCase {
  const char* what;
  std::vector<std::string> args;  // OUT stands for the output file
  const char* busy;               // standard error says this once the work is under way
  int signal;
  int signals;  // a second signal ends the process at once
};

TEST_F(StopBySignal, LeavesNoTemporaryFileAndTheOldOutput) {
  const std::string in = dir_->file("noise.bmp");
  const StopCase cases[] = {
      {"convert SIGINT", {"convert", in, "OUT"}, "writing ", SIGINT, 1},
      {"convert SIGTERM", {"convert", in, "OUT"}, "writing ", SIGTERM, 1},
      {"convert SIGHUP", {"convert", in, "OUT"}, "writing ", SIGHUP, 1},
      {"convert twice", {"convert", in, "OUT"}, "writing ", SIGTERM, 2},
      {"apply SIGINT",
       {"apply", "Gaussian Blur", in, "OUT", "--set=0=100", "--threads", "1"},
       "apply Gaussian Blur",
       SIGINT,
       1},
      {"apply SIGTERM",
       {"apply", "Gaussian Blur", in, "OUT", "--set", "0=100", "--threads", "1"},
       "apply Gaussian Blur",
       SIGTERM,
       1},
      {"apply SIGHUP twice",
       {"apply", "Gaussian Blur", in, "OUT", "--set", "0=100", "--threads", "1"},
       "apply Gaussian Blur",
       SIGHUP,
       2},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir out;
    // A BMP: its writer reports progress row by row, so the signal comes while it writes
    // (a large PNG is deflated in bands and reports once, at the end).
    const std::string target = out.file("out.bmp");
    WriteFileBytes(target, "the output of an earlier run");
    std::vector<std::string> args{"--progress"};
    for (const std::string& arg : c.args) args.push_back(arg == "OUT" ? target : arg);
    ChildProcess child(KELV_KELVANE_PATH, args, Environment());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForError(c.busy)) << child.err();
    // A percentage after the label: the work has begun.
    ASSERT_TRUE(child.WaitForError("%", child.err().find(c.busy))) << child.err();
    for (int i = 0; i < c.signals; ++i) child.Signal(c.signal);
    EXPECT_EQ(child.Wait(), 128 + c.signal) << child.err();
    EXPECT_EQ(ReadFileBytes(target), "the output of an earlier run");
    EXPECT_TRUE(FilesStartingWith(out.path(), ".kelvane-").empty());
    if (c.signals == 1) {
      EXPECT_NE(child.err().find("was not written"), std::string::npos) << child.err();
    }
  }
}

// A command that does not stop at progress reports (each of its files is short) ends at
// once, removing the file it was writing.
TEST_F(StopBySignal, DemoEndsAtOnceWithoutTemporaryFiles) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir out;
    ChildProcess child(KELV_KELVANE_PATH, {"--progress", "demo", out.file("demo")}, Environment());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.WaitForError("demo: option pages")) << child.err();
    child.Signal(signal);
    EXPECT_EQ(child.Wait(), 128 + signal) << child.err();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
      if (entry.path().filename().string().rfind(".kelvane-", 0) == 0) left.push_back(entry.path());
    }
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

}  // namespace
}  // namespace kelv::test
