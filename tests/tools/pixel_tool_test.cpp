// The pixel tool: a gesture draws a dot, then each new segment at once, and commits the
// whole list; cancelling commits nothing; the list replays through Draw.
#include "tools/pixel_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

// Drives the pixel tool, which draws while the mouse moves and strokes its whole list again on
// commit. Down, Move and Up return the tool's result so that the tests can assert on it, and one
// log shared by canvas and site shows the order of calls across both. The press also reads a site
// value and sets it to 0, and an uncancelled release puts it back. The stored points can be
// replayed through Draw or read back through an option page.
class PixelGesture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tool);
    tool.SetMode(kModeDraw);
    canvas.tool = tool.get();
    canvas.log = &log;
    site.log = &log;
    site.services = &canvas.services;
  }
  HRESULT Down(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    return tool->ButtonDown(&canvas, &site, p, q, flags);
  }
  HRESULT Move(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    return tool->MouseMove(&canvas, &site, p, q, flags);
  }
  HRESULT Up(int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    return tool->ButtonUp(&canvas, &site, p, q, flags);
  }

  ToolObject tool{kPixelTool};
  ToolCanvas canvas;
  FakeToolSite site;
  std::vector<std::string> log;
};

TEST_F(PixelGesture, DrawsEachSegmentAtOnceAndCommitsTheList) {
  ASSERT_EQ(Down(3, 4), S_OK);
  EXPECT_EQ(log,
            (std::vector<std::string>{"RenderTool", "StrokePath", "GetSiteState", "SetSiteState"}));
  // The value is read before it is overwritten, as the log above shows; in the other order the
  // release could only restore 0.
  EXPECT_EQ(site.stateSet, std::vector<int32_t>{0});
  ASSERT_EQ(canvas.strokes.size(), 1u);
  EXPECT_EQ(canvas.strokes[0].segments,
            (std::vector<Segment>{{Fixed(3), Fixed(4), Fixed(3), Fixed(4)}}));  // a dot
  EXPECT_EQ(canvas.strokes[0].kind, 2);
  EXPECT_EQ(canvas.strokes[0].arg, canvas.renderArg);

  ASSERT_EQ(Move(5, 4), S_OK);
  ASSERT_EQ(canvas.strokes.size(), 2u);
  // A move strokes just the newest segment, from the last stored point to the cursor, and leaves
  // the rest to the earlier strokes.
  EXPECT_EQ(canvas.strokes[1].segments,
            (std::vector<Segment>{{Fixed(3), Fixed(4), Fixed(5), Fixed(4)}}));
  ASSERT_EQ(Move(5, 4), S_OK);  // the same point adds nothing
  EXPECT_EQ(canvas.strokes.size(), 2u);
  ASSERT_EQ(Move(6, 8), S_OK);
  EXPECT_EQ(canvas.strokes.size(), 3u);

  log.clear();
  ASSERT_EQ(Up(6, 8), S_OK);
  // The single StrokePath carries the whole list, and the site value is back in place before
  // Commit is called.
  EXPECT_EQ(log, (std::vector<std::string>{"PrepareCommit", "RenderTool", "StrokePath",
                                           "SetSiteState", "Commit"}));
  EXPECT_EQ(site.stateSet.back(), 5);  // the value read at the button-down
  ASSERT_EQ(site.commits.size(), 1u);
  EXPECT_EQ(site.commits[0].left, canvas.renderRect.left);
  EXPECT_EQ(site.commits[0].bottom, canvas.renderRect.bottom);
  // The press stores its point twice, which gives the zero-length first segment. The repeated (5,
  // 4) left no segment of its own.
  EXPECT_EQ(canvas.strokes.back().segments,
            (std::vector<Segment>{{Fixed(3), Fixed(4), Fixed(3), Fixed(4)},
                                  {Fixed(3), Fixed(4), Fixed(5), Fixed(4)},
                                  {Fixed(5), Fixed(4), Fixed(6), Fixed(8)}}));
  EXPECT_EQ(canvas.services.created, canvas.services.destroyed);
}

// Position 0 becomes 8192, the middle of the first pixel at 16384 units to a pixel.
TEST_F(PixelGesture, ClickStrokesTheZeroLengthSegment) {
  ASSERT_EQ(Down(0, 0), S_OK);
  ASSERT_EQ(Up(0, 0), S_OK);
  EXPECT_EQ(canvas.strokes.back().segments, (std::vector<Segment>{{8192, 8192, 8192, 8192}}));
}

// The release returns without a logged call, SetSiteState included, so the 0 written at the press
// is still there.
TEST_F(PixelGesture, CancelCommitsNothingAndLeavesTheSiteValueAtZero) {
  ASSERT_EQ(Down(3, 4), S_OK);
  ASSERT_EQ(Move(9, 9), S_OK);
  log.clear();
  ASSERT_EQ(Up(9, 9, kFlagCancel), S_OK);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(site.state, 0);
}

TEST_F(PixelGesture, MovesWithoutTheButtonOnlyUpdateTheStatus) {
  ASSERT_EQ(Move(9, 9), S_OK);
  EXPECT_TRUE(canvas.strokes.empty());
  EXPECT_EQ(canvas.services.prompt, "Paintbrush Tool: Click to use paintbrush");
}

TEST_F(PixelGesture, HostGivenListReplaysAndOddBytesAreDropped) {
  // Three points and four stray bytes: floor(28 / 8) = 3 points, two segments.
  const int32_t points[7] = {Fixed(1), Fixed(1), Fixed(2), Fixed(1), Fixed(2), Fixed(5), 99};
  SettingValue record{};
  record.type = kSettingBytes;
  record.bytes.count = sizeof(points);
  // The cast is needed because the field is a plain pointer. The array itself is const, so the
  // tool may only read through it; writing there would be undefined behaviour.
  record.bytes.data = reinterpret_cast<uint8_t*>(const_cast<int32_t*>(points));
  ASSERT_EQ(tool->SetSettings(&record, 1, FALSE), S_OK);
  ASSERT_EQ(tool->Draw(&canvas, 3), S_OK);
  ASSERT_EQ(canvas.strokes.size(), 1u);
  EXPECT_EQ(canvas.strokes[0].segments,
            (std::vector<Segment>{{Fixed(1), Fixed(1), Fixed(2), Fixed(1)},
                                  {Fixed(2), Fixed(1), Fixed(2), Fixed(5)}}));
  EXPECT_EQ(canvas.strokes[0].arg, 3);
  // A list of one point strokes nothing.
  record.bytes.count = 8;
  ASSERT_EQ(tool->SetSettings(&record, 1, FALSE), S_OK);
  ASSERT_EQ(tool->Draw(&canvas, 3), S_OK);
  // The count is still that of the first Draw: a list too short for a segment makes no stroke at
  // all, not even an empty one.
  EXPECT_EQ(canvas.strokes.size(), 1u);
  EXPECT_EQ(canvas.services.created, canvas.services.destroyed);
}

TEST_F(PixelGesture, ThousandsOfMovesMakeOneLongList) {
  ASSERT_EQ(Down(0, 0), S_OK);
  // k % 97 changes at each step, so no move repeats the point before it and all 5000 are stored.
  for (int k = 1; k <= 5000; ++k) ASSERT_EQ(Move(k % 97, k / 97), S_OK);
  ASSERT_EQ(Up(5000 % 97, 5000 / 97), S_OK);
  const auto& last = canvas.strokes.back().segments;
  // The press gives 2 points and the moves 5000, and 5002 points are joined by 5001 segments. The
  // release repeats the last point and adds nothing.
  ASSERT_EQ(last.size(), 5001u);
  EXPECT_EQ(last[5000],
            (Segment{Fixed(4999 % 97), Fixed(4999 / 97), Fixed(5000 % 97), Fixed(5000 / 97)}));
  // The list is what the host reads back.
  ToolPageSite pageSite;
  ASSERT_EQ(tool->CreateOptionPage(&pageSite, nullptr), S_OK);
  SettingValue* values = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(tool->GetSettings(&values, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(values[0].type, kSettingBytes);
  // Two 4-byte integers make 8 bytes a point, 40016 bytes in all.
  EXPECT_EQ(values[0].bytes.count, 5002u * 8);
  int32_t first[2];
  std::memcpy(first, values[0].bytes.data, 8);
  EXPECT_EQ(first[0], Fixed(0));
  EXPECT_EQ(tool->DestroyOptionPage(), S_OK);
}

TEST(PixelTool, PreviewFigureIsCentredInTheSize) {
  ToolObject tool(kPixelTool);
  FakeServices services;
  int32_t path = services.MakePath({});
  int32_t size[2] = {100 * 16384, 40 * 16384};
  ASSERT_EQ(tool->DrawPreview(&services, path, size), S_OK);
  const auto& segments = services.paths[path];
  ASSERT_EQ(segments.size(), 32u);
  // The figure is 46 x 22 pixels, as 753664 = 46 * 16384 and 360448 = 22 * 16384. In a size of 100
  // x 40 that leaves 27 pixels on the left and 9 at the top.
  const int32_t left = (size[0] - 753664) / 2, top = (size[1] - 360448) / 2;
  EXPECT_EQ(segments[0], (Segment{left, top + 12 * 16384, left, top + 12 * 16384}));
  // The last segment ends at left + 46 pixels, the right edge of the figure, so the two checks
  // together span its full width.
  EXPECT_EQ(segments[31], (Segment{left + 44 * 16384, top, left + 46 * 16384, top}));
}

}  // namespace
}  // namespace kelv::test
