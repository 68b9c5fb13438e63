// The eye dropper and the zoom tool: the colour picked into the host colour the key flags
// select, the info texts while the button is down, and failing reads.
#include "tools/eye_dropper_tool.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"
#include "tools/pick_target.h"

namespace kelv::test {
namespace {

// Checks two tools that share one gesture: the button-down writes an info text, and the button-up
// acts at the point unless the cancel flag is set. The eye dropper reads a canvas pixel and hands
// over its colour, while the zoom tool asks for a zoom there. Both pass on a target number that
// follows the key flags as PickTarget does, where 0x100000 gives 1 and wins over 0x200000.
TEST(PickTarget, FromTheKeyFlags) {
  EXPECT_EQ(PickTarget(0), 0);
  EXPECT_EQ(PickTarget(0x100000), 1);
  EXPECT_EQ(PickTarget(0x200000), 2);
  EXPECT_EQ(PickTarget(0x300000 | kKeyCtrl), 1);
}

class PickTools : public ::testing::Test {
 protected:
  void SetUp() override {
    site.services = &canvas.services;
    canvas.width = 4;
    canvas.height = 2;
    // Blue holds the pixel's index, counted row by row, so it tells which pixel was read: (1, 1)
    // is 1 + 4 * 1 = 5.
    for (int i = 0; i < 8; ++i) canvas.picture.push_back(Pixel64{uint16_t(i), 2, 3, 65535});
  }
  ToolCanvas canvas;
  FakeToolSite site;
  int32_t q[2] = {0, 0};
};

TEST_F(PickTools, EyeDropperPicksTheClickedPixel) {
  ToolObject tool(kEyeDropperTool);
  ASSERT_TRUE(tool);
  int32_t p[2] = {1, 1};
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, 0), S_OK);
  EXPECT_EQ(canvas.services.prompt, "Eye Dropper Tool: pick");
  // The coordinates appear as x + 1000 and y + 2000, then the colour as red, green, blue and
  // alpha, although the pixel is stored blue first.
  EXPECT_EQ(canvas.services.info, "1001,2001, [3/2/5/65535]");
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, 0x200000), S_OK);
  ASSERT_EQ(canvas.picks.size(), 1u);
  EXPECT_EQ(canvas.picks[0].colour.blue, 5);
  EXPECT_EQ(canvas.picks[0].target, 2);
  EXPECT_EQ(canvas.picks[0].flags, 0x200000u);
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, 0), S_OK);
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, kFlagCancel), S_OK);
  EXPECT_EQ(canvas.picks.size(), 1u);  // cancelled: nothing picked
  EXPECT_EQ(tool->Draw(&canvas, 0), S_OK);
}

// The failed read stays inside the tool: both calls still return S_OK, and the missing text and
// pick are the only signs of it.
TEST_F(PickTools, EyeDropperWithAFailingReadPicksNothingAndWritesNoInfo) {
  ToolObject tool(kEyeDropperTool);
  ASSERT_TRUE(tool);
  canvas.getPixelsResult = E_FAIL;
  int32_t p[2] = {1, 1};
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, 0), S_OK);
  EXPECT_EQ(canvas.services.info, "<unset>");
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, 0), S_OK);
  EXPECT_TRUE(canvas.picks.empty());
}

TEST_F(PickTools, ZoomAsksTheHostAtThePoint) {
  ToolObject tool(kZoomTool);
  ASSERT_TRUE(tool);
  int32_t p[2] = {-7, 300};  // outside the picture is the host's to judge
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, 0), S_OK);
  EXPECT_EQ(canvas.services.info, "993,2300, [150%]");
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, 0x100000), S_OK);
  ASSERT_EQ(canvas.zooms.size(), 1u);
  EXPECT_EQ(canvas.zooms[0].point[0], -7);
  EXPECT_EQ(canvas.zooms[0].point[1], 300);
  EXPECT_EQ(canvas.zooms[0].target, 1);
  site.zoomResult = E_FAIL;
  // The first press left its text here; without the reset, the next check could not tell whether
  // the failing press wrote one.
  canvas.services.info = "<unset>";
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, p, q, 0), S_OK);
  EXPECT_EQ(canvas.services.info, "<unset>");
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, p, q, kFlagCancel), S_OK);
  EXPECT_EQ(canvas.zooms.size(), 1u);
}

}  // namespace
}  // namespace kelv::test
