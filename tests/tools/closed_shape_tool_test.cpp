// The closed-shape tool: the point list with its sub-path markers, lifting the pen, the
// closed path it draws, and lists that hosts give back (long, odd-sized, empty).
#include "tools/closed_shape_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

// Drives the closed-shape tool with a fake canvas and site and compares what it stores with what
// it strokes. Event sends the mouse calls, Points reads the stored list back through an option
// page, and Drawn replays that list through Draw. A point is two fixed-point integers, and the low
// bit of x marks the start of a piece; Fixed values are even, so the bit is free, and Draw strips
// it. The tests without the fixture hand over ready-made lists or ask for the preview.
class ClosedShapeGesture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tool);
    tool.SetMode(kModeDraw);
    canvas.tool = tool.get();
    site.services = &canvas.services;
  }
  void Event(int kind, int32_t x, int32_t y, int32_t flags = 0) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    HRESULT r = kind == 0   ? tool->ButtonDown(&canvas, &site, p, q, flags)
                : kind == 1 ? tool->MouseMove(&canvas, &site, p, q, flags)
                            : tool->ButtonUp(&canvas, &site, p, q, flags);
    ASSERT_EQ(r, S_OK);
  }
  std::vector<Segment> Drawn() {
    // Strokes left by a commit would otherwise be counted together with the one that Draw adds.
    canvas.strokes.clear();
    EXPECT_EQ(tool->Draw(&canvas, 0), S_OK);
    EXPECT_EQ(canvas.strokes.size(), 1u);
    return canvas.strokes.empty() ? std::vector<Segment>{} : canvas.strokes[0].segments;
  }
  // GetSettings is called while the option page exists, and the bytes are copied out before the
  // page goes. The result counts integers, not points: three points give size 6.
  std::vector<int32_t> Points() {
    ToolPageSite pageSite;
    EXPECT_EQ(tool->CreateOptionPage(&pageSite, nullptr), S_OK);
    SettingValue* values = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(tool->GetSettings(&values, &count), S_OK);
    std::vector<int32_t> points;
    if (values && values[0].type == kSettingBytes && values[0].bytes.data) {
      points.resize(values[0].bytes.count / 4);
      std::memcpy(points.data(), values[0].bytes.data, points.size() * 4);
    }
    tool->DestroyOptionPage();
    return points;
  }

  // site points at the services inside canvas, so canvas is declared first and is destroyed after
  // site.
  ToolObject tool{kClosedShapeTool};
  ToolCanvas canvas;
  FakeToolSite site;
};

// The button-down stores its point twice, marked and then plain. Two points give one segment
// between them and one closing segment, here both of zero length.
TEST_F(ClosedShapeGesture, ClickStoresTwoPointsAndDrawsAZeroLengthPath) {
  Event(0, 4, 6);
  Event(2, 4, 6);
  EXPECT_EQ(Points(), (std::vector<int32_t>{Fixed(4) | 1, Fixed(6), Fixed(4), Fixed(6)}));
  EXPECT_EQ(Drawn(), (std::vector<Segment>{{Fixed(4), Fixed(6), Fixed(4), Fixed(6)},
                                           {Fixed(4), Fixed(6), Fixed(4), Fixed(6)}}));
  EXPECT_EQ(site.commits.size(), 1u);
}

// Each piece closes on its own: three points give three segments and two points give two, and
// nothing joins (10, 0) to (40, 5). Only the button-down doubles its point; a piece begun after a
// lift starts with a single marked one.
TEST_F(ClosedShapeGesture, LiftingThePenStartsANewPiece) {
  Event(0, 0, 0);
  Event(1, 10, 0);
  Event(1, 20, 0, kKeyAlt);  // lifted: no point
  Event(1, 30, 5, kKeyAlt);
  Event(1, 40, 5);  // a new piece begins here
  Event(1, 40, 15);
  Event(2, 40, 15);
  EXPECT_EQ(Points(),
            (std::vector<int32_t>{Fixed(0) | 1, Fixed(0), Fixed(0), Fixed(0), Fixed(10), Fixed(0),
                                  Fixed(40) | 1, Fixed(5), Fixed(40), Fixed(15)}));
  EXPECT_EQ(Drawn(), (std::vector<Segment>{{Fixed(0), Fixed(0), Fixed(0), Fixed(0)},
                                           {Fixed(0), Fixed(0), Fixed(10), Fixed(0)},
                                           {Fixed(10), Fixed(0), Fixed(0), Fixed(0)},
                                           {Fixed(40), Fixed(5), Fixed(40), Fixed(15)},
                                           {Fixed(40), Fixed(15), Fixed(40), Fixed(5)}}));
}

TEST_F(ClosedShapeGesture, KeyChangeWithoutMovementAddsThePointAgain) {
  Event(0, 3, 3);
  Event(1, 3, 3, kKeyCtrl);
  Event(1, 3, 3, kKeyCtrl);  // nothing changed: nothing added
  EXPECT_EQ(Points().size(), 6u);
}

TEST_F(ClosedShapeGesture, CancelKeepsThePointsAndCommitsNothing) {
  Event(0, 1, 1);
  Event(1, 9, 9);
  Event(2, 9, 9, kFlagCancel);
  EXPECT_TRUE(site.commits.empty());
  EXPECT_EQ(Points().size(), 6u);
}

TEST(ClosedShapeTool, ListsHostsGiveBack) {
  ToolObject tool(kClosedShapeTool);
  ASSERT_TRUE(tool);
  ToolCanvas canvas;
  struct Case {
    size_t bytes;
    size_t segments;
  } cases[] = {{0, 0}, {8, 0}, {15, 0}, {17, 2}, {8 * 5000, 5000}, {8 * 5000 + 7, 5000}};
  // Whole points are the bytes divided by 8, rounded down, and fewer than two draw nothing: 15
  // bytes hold one point, 17 hold two, which give a segment and its closing one.
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.bytes);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      // Both numbers are even, so no point carries the marker and the whole list has to be taken
      // as one piece.
      const int32_t p[2] = {static_cast<int32_t>(i * 64), static_cast<int32_t>(i % 999) * 2};
      std::memcpy(bytes.data() + i, p, 8);
    }
    SettingValue record{};
    record.type = kSettingBytes;
    record.enabled = 1;
    record.bytes.count = static_cast<uint32_t>(bytes.size());
    record.bytes.data = bytes.empty() ? nullptr : bytes.data();
    ASSERT_EQ(tool->SetSettings(&record, 1, FALSE), S_OK);
    canvas.strokes.clear();
    ASSERT_EQ(tool->Draw(&canvas, 0), S_OK);
    ASSERT_EQ(canvas.strokes.size(), 1u);  // an empty path is still stroked
    EXPECT_EQ(canvas.strokes[0].segments.size(), c.segments) << c.bytes;
  }
  // A record of another type draws nothing.
  SettingValue wrong = RealRecord(1.0, 0, 1);
  ASSERT_EQ(tool->SetSettings(&wrong, 1, FALSE), S_OK);
  canvas.strokes.clear();
  ASSERT_EQ(tool->Draw(&canvas, 0), S_OK);
  EXPECT_TRUE(canvas.strokes[0].segments.empty());
}

TEST(ClosedShapeTool, PreviewIsTheClosedLassoCentred) {
  ToolObject tool(kClosedShapeTool);
  ASSERT_TRUE(tool);
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  int32_t size[2] = {Fixed(48), Fixed(48)};
  ASSERT_EQ(tool->DrawPreview(&services, path, size), S_OK);
  const std::vector<Segment>& s = services.paths[path];
  ASSERT_EQ(s.size(), 32u);
  EXPECT_EQ(s.back().x1, s.front().x0);
  // Centring a width of 624288 gives (794624 - 624288) / 2 = 85168, and the first x lies 1679361 -
  // 1628512 = 50849 further in, so the path starts at 136017.
  EXPECT_EQ(s.front().x0, (Fixed(48) - 624288) / 2 - 1628512 + 1679361);
}

}  // namespace
}  // namespace kelv::test
