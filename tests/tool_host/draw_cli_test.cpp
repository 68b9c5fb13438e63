// kelvane draw and kelvane stroke from the outside: what a user gets for wrong
// arguments, and that a tool or brush the module does not yet implement ends the
// command cleanly without writing anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/image.h"
#include "support/run_command.h"

namespace kelv::host::toolhost {
namespace {

using test::CommandResult;
using test::RunCommand;
using test::TempDir;

// Googletest builds a new fixture for each test, so no test sees another's directory, registry or
// output picture.
class DrawCli : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so no command is judged on a missing
    // input.
    ASSERT_TRUE(WritePngImage(in_, Image(16, 12, Pixel64{65535, 65535, 65535, 65535}), error))
        << error;
  }
  CommandResult Run(std::vector<std::string> args) {
    // The entry replaces an inherited KELVANE_REGISTRY, which keeps the runs on a registry path
    // inside the temporary directory.
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  // Must stay ahead of in_ and out_: members are initialised in declaration order, and both call
  // dir_.file().
  TempDir dir_;
  std::string in_ = dir_.file("in.png");
  // Only the path is set here. The fixture never creates the file, so its existence means that a
  // command wrote it.
  std::string out_ = dir_.file("out.png");
};

TEST_F(DrawCli, WrongArgumentsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    // A fragment to be found anywhere in the error output, not the whole text.
    const char* message;
  };
  const std::string in = in_, out = out_;
  // Apart from the fault under test the arguments are kept well formed, so that the expected
  // message is the one reached. "down 1,1; up 2,2" is a complete gesture, for example, while "down
  // 1,1" alone lacks its end.
  const Case cases[] = {
      {{"draw", "BMPDrawLine", in, out}, "either --gesture or --replay"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1; up 2,2", "--replay", "x.json"},
       "either --gesture or --replay"},
      {{"draw", "BMPDrawLine", in, "--gesture", "down 1,1; up 2,2"}, "usage: kelvane draw"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1"}, "--gesture: a gesture runs"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1 hyper; up 1,1"}, "unknown key"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1; up 2,2", "--mode", "paint"},
       "--mode is draw, select or path"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1; up 2,2", "--color", "red"},
       "--color:"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1; up 2,2", "--wobble"},
       "unknown option '--wobble'"},
      {{"draw", "BMPInvertCF", in, out, "--gesture", "down 1,1; up 2,2"}, "is not a tool"},
      {{"draw", "BMPDrawLine", in, out, "--gesture", "down 1,1; up 2,2", "--brush", "BMPDrawLine"},
       "is not a brush"},
      {{"draw", "BMPDrawLine", in, out, "--replay", dir_.file("missing.json")}, "cannot read"},
      {{"stroke", "BMPRoundPF", in, out}, "usage: kelvane stroke"},
      {{"stroke", "BMPRoundPF", in, out, "--path", "1,1 c 2,2"}, "--path: expected a point"},
      {{"stroke", "BMPRoundPF", in, out, "--path", "c 1,1 2,2 3,3"}, "needs a point before it"},
      {{"stroke", "BMPRoundPF", in, out, "--path", "1,1 two,2"}, "--path: expected X,Y"},
      {{"stroke", "BMPDrawLine", in, out, "--path", "1,1"}, "is not a brush"},
  };
  for (const Case& c : cases) {
    const CommandResult r = Run(c.args);
    // A program that did not start or exit normally gives -1, which also passes here. The message
    // check below is what ties the failure to the expected refusal.
    EXPECT_NE(r.status, 0) << c.args[0] << " " << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The cases share out_ and nothing removes it between them, so a file written by one case
    // fails the later ones too.
    EXPECT_FALSE(std::filesystem::exists(out_)) << c.message;
  }
}

TEST_F(DrawCli, ADrawingThatCannotBeMadeYetSaysSoAndWritesNothing) {
  // Until the module implements a tool's or brush's operations it answers E_NOTIMPL:
  // the command says which step is not implemented and leaves OUT alone. Once it does,
  // the same commands draw and write OUT.
  const std::vector<std::vector<std::string>> commands = {
      {"draw", "BMPDrawLine", in_, out_, "--gesture", "down 2,2; move 8,6; up 12,9", "--status"},
      {"draw", "BMPDrawPixel", in_, out_, "--gesture", "down 2,2; move -5,40; up -5,40"},
      {"draw", "BMPDrawLine", in_, out_, "--mode", "select", "--gesture", "down 2,2; cancel"},
      {"stroke", "BMPRoundPF", in_, out_, "--path", "2,2 10,2 c 12,6 4,9 14,11"},
      {"stroke", "BMPRectanglePF", in_, out_, "--path", "5,5"},
  };
  for (const std::vector<std::string>& args : commands) {
    // The commands share out_, so a picture left by an earlier success would mislead both branches
    // below. Removing a file that does not exist is not an error.
    std::filesystem::remove(out_);
    const CommandResult r = Run(args);
    // Either outcome passes as long as status and file agree: 0 with a picture written, or a
    // failure with the message and no picture.
    if (r.status == 0) {
      EXPECT_TRUE(std::filesystem::exists(out_)) << args[1] << ": " << r.out;
    } else {
      EXPECT_NE(r.err.find("not implemented yet"), std::string::npos) << args[1] << ": " << r.err;
      EXPECT_FALSE(std::filesystem::exists(out_)) << args[1];
    }
  }
}

// Help is asked for without any picture names. It must succeed and print to standard output,
// whereas the refusals are looked for in the error output. Only key phrases are matched, which
// leaves the wording around them free to change.
TEST_F(DrawCli, HelpExplainsTheGestureAndThePath) {
  const CommandResult draw = Run({"draw", "--help"});
  EXPECT_EQ(draw.status, 0);
  EXPECT_NE(draw.out.find("--gesture"), std::string::npos);
  EXPECT_NE(draw.out.find("y down"), std::string::npos);
  const CommandResult stroke = Run({"stroke", "--help"});
  EXPECT_EQ(stroke.status, 0);
  EXPECT_NE(stroke.out.find("cubic Bezier"), std::string::npos);
}

}  // namespace
}  // namespace kelv::host::toolhost
