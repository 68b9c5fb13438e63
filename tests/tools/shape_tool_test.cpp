// The shape tools' gesture through the tool interface: the rubber band, the committed
// outline, the info text, the rotation restored after every gesture, cancelling, and
// degenerate drags.
#include "tools/shape_tool.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

class ShapeGesture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tool);
    tool.SetMode(kModeDraw);
    canvas.tool = tool.get();
    canvas.log = &log;
    site.log = &log;
    site.services = &canvas.services;
  }
  HRESULT Event(int kind, int32_t x, int32_t y, int32_t flags) {
    int32_t p[2] = {x, y}, q[2] = {0, 0};
    if (kind == 0) return tool->ButtonDown(&canvas, &site, p, q, flags);
    if (kind == 1) return tool->MouseMove(&canvas, &site, p, q, flags);
    return tool->ButtonUp(&canvas, &site, p, q, flags);
  }
  // The committed rectangle's four corners (roundness 0: four lines).
  std::vector<Segment> Committed() const {
    EXPECT_FALSE(canvas.strokes.empty());
    return canvas.strokes.empty() ? std::vector<Segment>{} : canvas.strokes.back().segments;
  }
  double Rotation() {
    ToolPageSite pageSite;
    EXPECT_EQ(tool->CreateOptionPage(&pageSite, nullptr), S_OK);
    SettingValue* values = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(tool->GetSettings(&values, &count), S_OK);
    const double r = values && values[4].type == kSettingReal ? values[4].real.value : -1.0;
    tool->DestroyOptionPage();
    return r;
  }

  ToolObject tool{kRectangleTool};
  ToolCanvas canvas;
  FakeToolSite site;
  std::vector<std::string> log;
};

TEST_F(ShapeGesture, PlainDragCommitsTheBoxAndWritesTheInfo) {
  ASSERT_EQ(Event(0, 10, 10, 0), S_OK);
  ASSERT_EQ(Event(1, 20, 15, 0), S_OK);
  EXPECT_EQ(canvas.services.info, "(1010,2010), (1020,2015), 0.0\xB0 -> 11x6, [1.833]");
  ASSERT_EQ(Event(2, 20, 15, 0), S_OK);
  const std::vector<std::string> tail(log.end() - 5, log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"HidePreview", "PrepareCommit", "RenderTool",
                                            "StrokePath", "Commit"}));
  const std::vector<Segment> s = Committed();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(canvas.strokes.back().kind, 1);
  // Box (172032, 172032)-(335872, 253952), centre two units short of the midpoint.
  EXPECT_EQ(s[0], (Segment{253951 - 81920, 212991 + 40960, 253951 + 81920, 212991 + 40960}));
}

TEST_F(ShapeGesture, RotatingDragChangesOnlyTheDrawnObject) {
  ASSERT_EQ(Event(0, 10, 10, kKeyCtrl), S_OK);
  ASSERT_EQ(Event(1, 40, 10, kKeyCtrl), S_OK);
  ASSERT_EQ(Event(2, 40, 10, kKeyCtrl), S_OK);
  // The committed square is turned by 315 degrees: its sides are diagonals.
  const std::vector<Segment> s = Committed();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_NEAR(std::abs(s[0].x1 - s[0].x0), std::abs(s[0].y1 - s[0].y0), 4);
  EXPECT_EQ(Rotation(), 0.0);  // offered for the next shape as before
}

TEST_F(ShapeGesture, CancelCommitsNothingButRestoresTheRotation) {
  ASSERT_EQ(Event(0, 10, 10, kKeyCtrl), S_OK);
  ASSERT_EQ(Event(1, 30, 40, kKeyCtrl), S_OK);
  ASSERT_EQ(Event(2, 30, 40, kKeyCtrl | kFlagCancel), S_OK);
  EXPECT_TRUE(canvas.strokes.empty());
  EXPECT_TRUE(site.commits.empty());
  EXPECT_EQ(Rotation(), 0.0);
}

TEST_F(ShapeGesture, MoveAtButtonDownPutsTheFarCornerOnTheClick) {
  ASSERT_EQ(Event(0, 10, 10, 0), S_OK);
  ASSERT_EQ(Event(2, 20, 30, 0), S_OK);
  ASSERT_EQ(Event(0, 100, 100, kKeyAlt), S_OK);
  ASSERT_EQ(Event(2, 100, 100, kKeyAlt), S_OK);
  const std::vector<Segment> s = Committed();
  ASSERT_EQ(s.size(), 4u);
  // Same size (10 x 20 pixels), now ending at (100, 100).
  EXPECT_EQ(s[0].y0, Fixed(100) - 1);
  EXPECT_EQ(s[0].x1 - s[0].x0, 10 * 16384);
}

TEST_F(ShapeGesture, DegenerateDragsDrawEmptyShapes) {
  ASSERT_EQ(Event(0, 5, 5, 0), S_OK);  // a click: zero width and height
  ASSERT_EQ(Event(2, 5, 5, 0), S_OK);
  for (const Segment& s : Committed()) {
    EXPECT_LE(std::abs(s.x0 - Fixed(5)), 2);
    EXPECT_LE(std::abs(s.y1 - Fixed(5)), 2);
  }
  ASSERT_EQ(Event(0, 5, 5, 0), S_OK);  // zero width only
  ASSERT_EQ(Event(2, 5, 50, 0), S_OK);
  for (const Segment& s : Committed()) EXPECT_LE(std::abs(s.x0 - Fixed(5)), 2);
  // A button-up without a button-down commits nothing.
  const size_t strokes = canvas.strokes.size();
  ASSERT_EQ(Event(2, 9, 9, 0), S_OK);
  EXPECT_EQ(canvas.strokes.size(), strokes);
}

TEST_F(ShapeGesture, SelectionModeShiftHeldAtTheClickDoesNotCentre) {
  tool.SetMode(kModeSelection);
  ASSERT_EQ(Event(0, 10, 10, kKeyShift), S_OK);
  ASSERT_EQ(Event(1, 20, 20, kKeyShift), S_OK);  // a plain drag: the corner stays at (10, 10)
  EXPECT_EQ(site.previews.back()[0].y0, Fixed(20) - 1);
  ASSERT_EQ(Event(1, 20, 20, 0), S_OK);
  ASSERT_EQ(Event(1, 25, 25, kKeyShift), S_OK);  // pressed again: from the centre
  ASSERT_EQ(Event(2, 25, 25, kKeyShift), S_OK);
  const std::vector<Segment> s = Committed();
  EXPECT_EQ(s[0].x1 - s[0].x0, 20 * 16384);  // twice the offset from the centre (15, 15)
}

}  // namespace
}  // namespace kelv::test
