// kelvane draw with the shape, closed-shape, paint, eye dropper and zoom tools in each
// mode they have: the picture they leave, the selection or paths beside it, and what
// the eye dropper and the zoom tool report.
#include <gtest/gtest.h>

#include <cstring>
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

// Runs the kelvane program as a child process on a small PNG and judges it by its exit status, its
// printed text and the files it leaves. The fixture writes the input picture afresh for each test,
// Run starts the program with a registry file in the test's own temporary directory, and Out
// decodes the picture the last run left. Run therefore has to come before Out, and tests check the
// status first so that a failed run is reported with its error text.
constexpr Pixel64 kWhite = {65535, 65535, 65535, 65535};

// dir_ has to stay declared before in_ and out_, because their initialisers call dir_.file and
// members are built in declaration order.
class ShapeDrawCli : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    Image picture(40, 30, kWhite);
    // Pixel64 lists blue, green, red, alpha. The line crosses the full width at row 20, so it
    // parts the white into rows 0 to 19 and rows 21 to 29, with no gap a fill could leak through.
    for (int32_t x = 0; x < 40; ++x) picture.at(x, 20) = Pixel64{0, 0, 65535, 65535};  // a red line
    ASSERT_TRUE(WritePngImage(in_, picture, error)) << error;
  }
  CommandResult Run(std::vector<std::string> args) {
    return RunCommand(KELV_KELVANE_PATH, args, {"KELVANE_REGISTRY=" + dir_.file("registry.db")});
  }
  // A failed read is recorded without stopping the test, so callers assert the run's status before
  // they index pixels of the returned image.
  Image Out() {
    Image image;
    std::string error;
    EXPECT_TRUE(ReadPngImage(out_, image, error)) << error;
    return image;
  }
  TempDir dir_;
  std::string in_ = dir_.file("in.png");
  std::string out_ = dir_.file("out.png");
};

TEST_F(ShapeDrawCli, EveryToolInEveryModeItHas) {
  struct Case {
    const char* tool;
    const char* mode;
    const char* gesture;
    std::vector<std::string> sets;
    const char* beside;  // the file written beside OUT, or null
  } cases[] = {
      {"BMPDrawRectangle", "draw", "down 5,5; move 20,10; up 30,15", {"corner-radius=3"}, nullptr},
      {"BMPDrawRectangle", "select", "down 5,5; up 30,15 ctrl", {}, "-selection.png"},
      {"BMPDrawEllipse", "draw", "down 5,5; up 30,15 shift", {"rotation=30"}, nullptr},
      {"BMPDrawEllipse", "select", "down 5,5; up 30,15", {}, "-selection.png"},
      {"BMPPolygonTool", "draw", "down 5,5; up 30,25", {"sides=7"}, nullptr},
      // A star: the deviation's record keeps slider units, the value -0.99..0.
      {"BMPPolygonTool", "draw", "down 5,5; up 30,25", {"sides=5", "deviation=-0.5"}, nullptr},
      {"BMPPolygonTool", "select", "down 5,5; up 30,25", {}, "-selection.png"},
      {"BMPClosedShapeTool", "draw", "down 5,5; move 30,5; move 30,25 alt; up 5,25", {}, nullptr},
      {"BMPClosedShapeTool", "select", "down 5,5; move 30,5; up 5,25", {}, "-selection.png"},
      {"BMPClosedShapeTool", "path", "down 5,5; move 30,5; up 5,25", {}, ".svg"},
      {"BMPDrawPaint", "draw", "down 3,3; up 3,3", {"tolerance=0"}, nullptr},
      {"BMPDrawPaint",
       "select",
       "down 3,3; up 3,3",
       {"tolerance=100", "adaptive=1"},
       "-selection.png"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"draw",   c.tool, in_,         out_,
                                     "--mode", c.mode, "--gesture", c.gesture};
    for (const std::string& s : c.sets) args.insert(args.end(), {"--set", s});
    // Every case writes the same path, so without the removal a picture left by the previous case
    // would satisfy the existence check below.
    std::filesystem::remove(out_);
    const CommandResult r = Run(args);
    EXPECT_EQ(r.status, 0) << c.tool << " " << c.mode << ": " << r.err;
    EXPECT_TRUE(std::filesystem::exists(out_)) << c.tool;
    if (c.beside) {
      // Dropping the four characters of ".png" and adding the suffix turns out.png into
      // out-selection.png or out.svg.
      const std::string beside = out_.substr(0, out_.size() - 4) + c.beside;
      EXPECT_TRUE(std::filesystem::exists(beside)) << c.tool << " " << beside;
    }
  }
}

TEST_F(ShapeDrawCli, ReplayDrawsTheStoredShapeAgain) {
  const std::string stored = dir_.file("shape.json"), again = dir_.file("again.png");
  const CommandResult draw = Run({"draw", "BMPPolygonTool", in_, out_, "--gesture",
                                  "down 4,4; up 34,26 ctrl", "--set", "sides=9", "--save", stored});
  ASSERT_EQ(draw.status, 0) << draw.err;
  const CommandResult replay = Run({"draw", "BMPPolygonTool", in_, again, "--replay", stored});
  ASSERT_EQ(replay.status, 0) << replay.err;
  Image a = Out(), b;
  std::string error;
  ASSERT_TRUE(ReadPngImage(again, b, error)) << error;
  // The sizes have to agree before memcmp, which reads a's byte count from both buffers.
  ASSERT_EQ(a.pixels.size(), b.pixels.size());
  EXPECT_EQ(std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Pixel64)), 0);
}

TEST_F(ShapeDrawCli, FillStopsAtTheLine) {
  const CommandResult r = Run(
      {"draw", "BMPDrawPaint", in_, out_, "--gesture", "down 3,3; up 3,3", "--color", "00FF00"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Image image = Out();
  EXPECT_EQ(image.at(3, 3).green, 65535);
  // The far end of the row just above the line shows that the fill crossed the whole upper area,
  // not just the seed's surroundings.
  EXPECT_EQ(image.at(39, 19).green, 65535);
  // Below the line the picture stays white.
  EXPECT_EQ(image.at(3, 25).green, 65535);
  // Green is full in both white and the fill colour 00FF00, so blue is what tells an unpainted
  // pixel from a filled one.
  EXPECT_EQ(image.at(3, 25).blue, 65535);
  // White has full red, so zero here proves the seed pixel really changed.
  EXPECT_EQ(image.at(3, 3).red, 0);
  EXPECT_EQ(image.at(3, 20).green, 0);  // the red line is not painted
}

TEST_F(ShapeDrawCli, EyeDropperPrintsThePickedColourAndZoomTheZoom) {
  // Gesture rows count from the picture's top: row 20 is the red line, while row 20 from the
  // bottom would be picture row 9, which is white.
  const CommandResult pick =
      Run({"draw", "BMPEyeDropper", in_, out_, "--gesture", "down 7,20; up 7,20", "--status"});
  ASSERT_EQ(pick.status, 0) << pick.err;
  EXPECT_NE(pick.out.find("picked FF0000FF into the paint colour"), std::string::npos) << pick.out;
  EXPECT_NE(pick.out.find("7,20, [R:255 G:0 B:0 A:255]"), std::string::npos) << pick.out;
  const CommandResult zoom = Run({"draw", "BMPZoom", in_, out_, "--gesture", "down 4,5; up 4,5"});
  ASSERT_EQ(zoom.status, 0) << zoom.err;
  EXPECT_NE(zoom.out.find("zoom at 4,5 (target 0): 200%"), std::string::npos) << zoom.out;
}

TEST_F(ShapeDrawCli, SeedsOutsideThePictureAndDegenerateDrags) {
  // One seed lies left of the picture and the other far below its 30 rows; both must end as a
  // successful run that leaves the pixels alone.
  for (const char* gesture : {"down -5,3; up -5,3", "down 3,300; up 3,300"}) {
    const CommandResult r = Run({"draw", "BMPDrawPaint", in_, out_, "--gesture", gesture});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Out().at(3, 3).red, 65535);  // nothing filled
  }
  for (const char* tool :
       {"BMPDrawRectangle", "BMPDrawEllipse", "BMPPolygonTool", "BMPClosedShapeTool"}) {
    // A click without movement, a drag of zero width and a cancelled click give shapes without
    // area. The exit status is all that is checked, since the tools may differ in what they draw.
    for (const char* gesture :
         {"down 5,5; up 5,5", "down 5,5; move 5,5; up 5,20", "down 5,5; up 5,5 cancel"}) {
      const CommandResult r = Run({"draw", tool, in_, out_, "--gesture", gesture});
      EXPECT_EQ(r.status, 0) << tool << " " << gesture << ": " << r.err;
    }
  }
}

}  // namespace
}  // namespace kelv::host::toolhost
