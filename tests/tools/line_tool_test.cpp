// The line tool: the rubber band, the committed line, moving the last line, drawing from
// the centre and snapping the angle under the default modifier keys of the group "Line".
#include "tools/line_tool.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

// Drives the line tool through whole gestures and compares the rubber band, the committed stroke
// and the stored line. Down, Move and Up send whole pixels, while the tool answers in fixed point,
// 16384 units to a pixel, with Fixed adding half a pixel. Canvas and site write to one log, so the
// order of calls across both can be checked. SnapLineEnd is also called directly, with plain
// offsets.
class LineGesture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use tool without
    // checking it again.
    ASSERT_TRUE(tool);
    tool.SetMode(kModeDraw);
    canvas.tool = tool.get();
    canvas.log = &log;
    site.log = &log;
    site.services = &canvas.services;
  }
  void Down(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, flags), S_OK);
  }
  void Move(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    ASSERT_EQ(tool->MouseMove(&canvas, &site, p, q, flags), S_OK);
  }
  void Up(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, flags), S_OK);
  }
  // Gives the newest preview, or an all-zero segment when there is none or it does not hold
  // exactly one segment.
  Segment LastPreview() const {
    EXPECT_FALSE(site.previews.empty());
    if (site.previews.empty() || site.previews.back().size() != 1) return {};
    return site.previews.back()[0];
  }
  Segment Committed() const {
    EXPECT_FALSE(canvas.strokes.empty());
    if (canvas.strokes.empty() || canvas.strokes.back().segments.size() != 1) return {};
    EXPECT_EQ(canvas.strokes.back().kind, 0);
    return canvas.strokes.back().segments[0];
  }

  ToolObject tool{kLineTool};
  ToolCanvas canvas;
  FakeToolSite site;
  std::vector<std::string> log;
};

TEST_F(LineGesture, DragShowsTheBandAndCommitsTheLine) {
  Down(3, 4);
  EXPECT_EQ(LastPreview(), (Segment{Fixed(3), Fixed(4), Fixed(3), Fixed(4)}));
  Move(13, 9);
  EXPECT_EQ(LastPreview(), (Segment{Fixed(3), Fixed(4), Fixed(13), Fixed(9)}));
  // Drops the calls of the press and the move, so the list below is the release alone: the band is
  // hidden first, and the line is stroked between PrepareCommit and Commit.
  log.clear();
  Up(13, 9);
  EXPECT_EQ(log, (std::vector<std::string>{"HidePreview", "PrepareCommit", "RenderTool",
                                           "StrokePath", "Commit"}));
  EXPECT_EQ(Committed(), (Segment{Fixed(3), Fixed(4), Fixed(13), Fixed(9)}));
  EXPECT_EQ(canvas.strokes.back().arg, canvas.renderArg);
  // Each path made for the band or the stroke has been given back by the end of the gesture.
  EXPECT_EQ(canvas.services.created, canvas.services.destroyed);
}

// A cancelled release makes no logged call at all, and the band it showed before does not reach
// the stored line.
TEST_F(LineGesture, CancelCommitsNothing) {
  Down(3, 4);
  Move(13, 9);
  log.clear();
  Up(13, 9, kFlagCancel);
  EXPECT_TRUE(log.empty());
  // Draw still strokes the line committed before: none yet, all zero.
  ASSERT_EQ(tool->Draw(&canvas, 1), S_OK);
  EXPECT_EQ(Committed(), (Segment{0, 0, 0, 0}));
}

TEST_F(LineGesture, AngleSnapsTowardTheHorizontal) {
  // Ctrl restricts the rotation to multiples of 15 degrees: 16.7 becomes 15.
  Down(10, 10);
  Move(110, 40, kKeyCtrl);
  // The length stays sqrt(100 * 100 + 30 * 30) = 104.4 pixels, so the end lies 104.4 * cos 15 =
  // 100.85 pixels across and 104.4 * sin 15 = 27.02 down, each times 16384.
  const Segment snapped{Fixed(10), Fixed(10), Fixed(10) + 1652254, Fixed(10) + 442720};
  EXPECT_EQ(LastPreview(), snapped);
  Up(110, 40, kKeyCtrl);
  EXPECT_EQ(Committed(), snapped);  // the committed line is the last preview
}

// Cutting toward zero differs from the other ways of rounding: the nearest multiple to 73.3 is 75,
// and -163.3 would become -165 both by nearest and by rounding down.
TEST(LineSnap, TruncatesTheAngleAndKeepsTheLength) {
  struct Case {
    int32_t dx, dy;  // pixels
    uint32_t amount;
    int32_t x, y;  // fixed-point offsets of the snapped end
  } cases[] = {
      {100, 30, 15, 1652254, 442720},         // 16.7 degrees -> 15
      {-100, -30, 15, -1481371, -855269},     // -163.3 -> -150, toward zero
      {30, 100, 15, 855269, 1481371},         // 73.3 -> 60
      {100, 30, 0, 100 * 16384, 30 * 16384},  // no snapping
  };
  for (const Case& c : cases) {
    const int32_t start[2] = {Fixed(5), Fixed(5)};
    // The steps are scaled without the half pixel, because Fixed(5) already brings it in.
    int32_t end[2] = {Fixed(5) + c.dx * 16384, Fixed(5) + c.dy * 16384};
    SnapLineEnd(start, end, c.amount);
    EXPECT_EQ(end[0] - start[0], c.x) << c.dx << "," << c.dy;
    EXPECT_EQ(end[1] - start[1], c.y) << c.dx << "," << c.dy;
  }
}

// The press point is the midpoint and the start mirrors the cursor across it: 2 * 10 - 14 = 6, and
// a cursor at (16, 12) gives (4, 8).
TEST_F(LineGesture, ShiftDrawsFromTheCentre) {
  Down(10, 10);
  Move(14, 10, kKeyShift);
  EXPECT_EQ(LastPreview(), (Segment{Fixed(6), Fixed(10), Fixed(14), Fixed(10)}));
  Move(16, 12, kKeyShift);  // the midpoint stays at (10, 10)
  EXPECT_EQ(LastPreview(), (Segment{Fixed(4), Fixed(8), Fixed(16), Fixed(12)}));
  Up(16, 12, kKeyShift);
  EXPECT_EQ(Committed(), (Segment{Fixed(4), Fixed(8), Fixed(16), Fixed(12)}));
}

// The stored line runs 10 right and 5 down. Its end takes the cursor and its start follows at the
// same distance, so (20, 20) gives a start of (10, 15).
TEST_F(LineGesture, AltMovesTheLastLineByItsEnd) {
  Down(3, 4);
  Move(13, 9);
  Up(13, 9);
  // At the button-down the last line shows with its end under the cursor.
  Down(20, 20, kKeyAlt);
  EXPECT_EQ(LastPreview(), (Segment{Fixed(10), Fixed(15), Fixed(20), Fixed(20)}));
  Move(22, 21, kKeyAlt);
  EXPECT_EQ(LastPreview(), (Segment{Fixed(12), Fixed(16), Fixed(22), Fixed(21)}));
  Up(22, 21, kKeyAlt);
  EXPECT_EQ(Committed(), (Segment{Fixed(12), Fixed(16), Fixed(22), Fixed(21)}));
}

TEST_F(LineGesture, MovesWithoutTheButtonShowNoBand) {
  Move(5, 5);
  EXPECT_TRUE(site.previews.empty());
}

TEST_F(LineGesture, CommittedLineIsTheSettingsAndReplays) {
  // The records are start x, start y, end x and end y. Their limits do not clamp the value:
  // Fixed(30) is 499712, far above 4000, and is drawn as given.
  const std::vector<SettingValue> line = {
      IntegerRecord(Fixed(1), -4000, 4000, 0), IntegerRecord(Fixed(2), -4000, 4000, 0),
      IntegerRecord(Fixed(30), -4000, 4000, 0), IntegerRecord(Fixed(40), -4000, 4000, 0)};
  ASSERT_EQ(tool.Set(line), S_OK);
  ASSERT_EQ(tool->Draw(&canvas, 9), S_OK);
  EXPECT_EQ(Committed(), (Segment{Fixed(1), Fixed(2), Fixed(30), Fixed(40)}));
  EXPECT_EQ(canvas.strokes.back().arg, 9);
  // A gesture writes its line back into the four records.
  Down(3, 4);
  // With no move in between, the end of the line comes from the release itself.
  Up(7, 8);
  ToolPageSite pageSite;
  ASSERT_EQ(tool->CreateOptionPage(&pageSite, nullptr), S_OK);
  SettingValue* values = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(tool->GetSettings(&values, &count), S_OK);
  ASSERT_EQ(count, 4u);
  const int32_t expected[4] = {Fixed(3), Fixed(4), Fixed(7), Fixed(8)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(values[i].type, kSettingInteger);
    EXPECT_EQ(values[i].integer.value, expected[i]) << i;
    EXPECT_EQ(values[i].integer.minimum, -4000);
    EXPECT_EQ(values[i].continuous, 0);
  }
  EXPECT_EQ(tool->DestroyOptionPage(), S_OK);
}

TEST(LineTool, PreviewIsTheDiagonalInsetByFivePixels) {
  ToolObject tool(kLineTool);
  FakeServices services;
  int32_t path = services.MakePath({});
  int32_t size[2] = {1000000, 500000};
  ASSERT_EQ(tool->DrawPreview(&services, path, size), S_OK);
  // Five pixels are 5 * 16384 = 81920, taken off at both ends: 1000000 - 81920 = 918080 and 500000
  // - 81920 = 418080.
  EXPECT_EQ(services.paths[path], (std::vector<Segment>{{81920, 81920, 918080, 418080}}));
}

}  // namespace
}  // namespace kelv::test
