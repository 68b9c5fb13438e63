// kelvane transition and kelvane select as a user runs them: the frames written, the
// selection changed, and the messages for bad input.
#include <gtest/gtest.h>

#include <string>

#include "host/image.h"
#include "support/run_command.h"

namespace kelv::test {
namespace {

// Each test draws small PNG inputs into a temporary folder, runs the kelvane program on them and
// judges it by exit status, messages and the files it leaves. Picture writes inputs and Read
// decodes results, so the checks compare pixels rather than file bytes. Run hands every command
// the same registry file in that folder, so the commands of one test share their registrations.
class EffectCommands : public testing::Test {
 protected:
  CommandResult Run(const std::vector<std::string>& args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  // A flat opaque picture.
  std::string Picture(const std::string& name, int32_t width, int32_t height, uint8_t grey) {
    const uint16_t v = host::Widen(grey);
    const host::Image image(width, height, Pixel64{v, v, v, 65535});
    std::string error;
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, so it compiles only in void
    // functions.
    EXPECT_TRUE(host::WritePngImage(dir_.file(name), image, error)) << error;
    return dir_.file(name);
  }
  host::Image Read(const std::string& name) {
    host::Image image;
    std::string error;
    EXPECT_TRUE(host::ReadPngImage(dir_.file(name), image, error)) << error;
    return image;
  }
  TempDir dir_;
};

TEST_F(EffectCommands, TransitionWritesNumberedFramesFromStartToEnd) {
  const std::string start = Picture("start.png", 12, 8, 10);
  const std::string end = Picture("end.png", 12, 8, 240);
  CommandResult r =
      Run({"transition", "Wipe", start, end, dir_.file("f%03d.png"), "--frames", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Numbering starts at 0, so three frames end at f002. A wipe changes pixels at different times;
  // the first pixel of the first frame must still be the start picture and the last pixel of the
  // last frame already the end picture.
  EXPECT_EQ(Read("f000.png").pixels.front().red, host::Widen(10));
  EXPECT_EQ(Read("f002.png").pixels.back().red, host::Widen(240));
  const host::Image middle = Read("f001.png");
  EXPECT_EQ(middle.width, 12);
  EXPECT_EQ(middle.height, 8);
}

TEST_F(EffectCommands, TransitionWritesAnAnimationThroughTheExportFilter) {
  const std::string start = Picture("a.png", 9, 7, 0);
  const std::string end = Picture("b.png", 9, 7, 255);
  // The output name has no number pattern here, so all four frames go into one file, which inspect
  // then counts.
  CommandResult r = Run({"transition", "TRNDissolve", start, end, dir_.file("out.kvd"), "--frames",
                         "4", "--set", "0=3", "--set", "1=2"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run({"inspect", dir_.file("out.kvd")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Frames:             4"), std::string::npos) << r.out;
}

TEST_F(EffectCommands, TransitionRefusesBadInputWithAMessage) {
  const std::string a = Picture("a.png", 9, 7, 0);
  const std::string b = Picture("b.png", 8, 7, 255);
  // Only the first case uses b, one pixel narrower than a. The others pass a twice, so that the
  // sizes agree and the intended error is the one reached. Feather is a selection, a known name of
  // the wrong kind, and 101 is one past the upper limit.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"transition", "TRNFade", a, b, dir_.file("x.kvd")},
       "a transition needs frames of one size"},
      {{"transition", "TRNFade", a, a, dir_.file("x.kvd"), "--frames", "0"}, "--frames takes"},
      {{"transition", "TRNFade", a, a, dir_.file("x.kvd"), "--frames", "-3"}, "--frames takes"},
      {{"transition", "Feather", a, a, dir_.file("x.kvd")}, "is not a transition"},
      {{"transition", "Wipe", a, a, dir_.file("x.kvd"), "--set", "1=101"},
       "setting 'fade' (1) takes a whole number from 0 to 100"},
      {{"transition", "TRNFade", a, a, dir_.file("x.kvd"), "--set", "0=1"}, "no settings"},
  };
  for (const auto& c : cases) {
    CommandResult r = Run(c.args);
    EXPECT_NE(r.status, 0) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(EffectCommands, SelectExpandsAGreyMask) {
  host::Image mask(9, 9, Pixel64{0, 0, 0, 65535});
  mask.at(4, 4) = Pixel64{65535, 65535, 65535, 65535};
  std::string error;
  ASSERT_TRUE(host::WritePngImage(dir_.file("in.png"), mask, error)) << error;
  CommandResult r =
      Run({"select", "Expand", dir_.file("in.png"), dir_.file("out.png"), "--set", "0=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const host::Image out = Read("out.png");
  int white = 0;
  for (const Pixel64& p : out.pixels) white += p.red == 65535;
  // Expanding by 1 adds the four edge neighbours to the single white pixel, 1 + 4 = 5; a full 3 x
  // 3 block would give 9. Pixels that are only partly white are not counted.
  EXPECT_EQ(white, 5);
}

TEST_F(EffectCommands, SelectRefusesAmountsBeyondTheLimitAndNamesAnEmptySelection) {
  const std::string black = Picture("black.png", 6, 6, 0);
  CommandResult r = Run({"select", "Contract", black, dir_.file("o.png"), "--set", "0=500"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("from 0 to 100"), std::string::npos) << r.err;
  r = Run({"select", "Feather", black, dir_.file("o.png"), "--set", "0=3"});
  // An all-black mask selects nothing, which is worth a message but is no failure: the status
  // stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the selection is empty"), std::string::npos) << r.err;
  r = Run({"select", "Wipe", black, dir_.file("o.png")});
  EXPECT_NE(r.err.find("is not a selection"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelv::test
