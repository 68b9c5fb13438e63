// The ellipse outline: the documented centre, radii and handles, the mirrored box, the
// rotation, and the tool's preview following the rotation.
#include "tools/ellipse_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

using Curve = FakeServices::Curve;

std::vector<Curve> Ellipse(int32_t l, int32_t t, int32_t r, int32_t b, double angle) {
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  AddEllipse(&services, path, l, t, r, b, angle);
  EXPECT_EQ(services.order[path], "CCCC");
  return services.curves[path];
}

TEST(EllipseOutline, DocumentedBoxOfOneHundredByFifty) {
  const std::vector<Curve> c = Ellipse(0, 0, 1638400, 819200, 0.0);
  ASSERT_EQ(c.size(), 4u);
  // cx = 819199, cy = 409599; rx+ 819201, rx- -819199, ry+ 409601, ry- -409599;
  // handles 450560, -450505, 225280, -225225.
  const int32_t cx = 819199, cy = 409599;
  const Curve expected[4] = {
      {{{cx, cy - 409599},
        {cx + 450560, cy - 409599},
        {cx + 819201, cy - 225225},
        {cx + 819201, cy}}},
      {{{cx + 819201, cy},
        {cx + 819201, cy + 225280},
        {cx + 450560, cy + 409601},
        {cx, cy + 409601}}},
      {{{cx, cy + 409601},
        {cx - 450505, cy + 409601},
        {cx - 819199, cy + 225280},
        {cx - 819199, cy}}},
      {{{cx - 819199, cy},
        {cx - 819199, cy - 225225},
        {cx - 450505, cy - 409599},
        {cx, cy - 409599}}},
  };
  for (int s = 0; s < 4; ++s) {
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(c[s].p[p][0], expected[s].p[p][0]) << s << "," << p;
      EXPECT_EQ(c[s].p[p][1], expected[s].p[p][1]) << s << "," << p;
    }
  }
}

TEST(EllipseOutline, MirroredBoxRunsTheOtherWay) {
  const std::vector<Curve> a = Ellipse(0, 0, 1638400, 819200, 0.0);
  const std::vector<Curve> b = Ellipse(1638400, 0, 0, 819200, 0.0);
  // The first segment now goes from the top point to the left instead of the right.
  EXPECT_LT(b[0].p[3][0], b[0].p[0][0]);
  EXPECT_GT(a[0].p[3][0], a[0].p[0][0]);
}

TEST(EllipseOutline, RotationTurnsXTowardPlusY) {
  // -90 given: the shape turns by +90, so the right end of the x radius goes to +y.
  const std::vector<Curve> c = Ellipse(-163840, -81920, 163840, 81920, -90.0);
  const int32_t cx = -1, cy = -1;
  EXPECT_NEAR(c[0].p[3][0], cx, 2);
  EXPECT_NEAR(c[0].p[3][1], cy + 163841, 2);
}

TEST(EllipseOutline, ZeroBoxStaysAtItsCentre) {
  for (const Curve& curve : Ellipse(0, 0, 0, 0, 30.0)) {
    for (const auto& p : curve.p) {
      EXPECT_LE(std::abs(p[0] + 1), 2);
      EXPECT_LE(std::abs(p[1] + 1), 2);
    }
  }
}

TEST(EllipseTool, PreviewFollowsTheRotationInsetByFivePixels) {
  ToolObject tool(kEllipseTool);
  ASSERT_TRUE(tool);
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  int32_t size[2] = {Fixed(40), Fixed(30)};
  ASSERT_EQ(tool->DrawPreview(&services, path, size), S_OK);
  ASSERT_EQ(services.curves[path].size(), 4u);
  // Segment 1 starts at the top of the box (81920 ...): the top point of the inset box.
  EXPECT_EQ(services.curves[path][0].p[0][1], 81920);
}

}  // namespace
}  // namespace kelv::test
