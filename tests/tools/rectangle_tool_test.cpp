// The rounded rectangle outline: four lines without roundness, four lines and four corner
// curves with it (also when a side's straight part vanishes), and the preview.
#include "tools/rectangle_tool.h"

#include <gtest/gtest.h>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

struct Outline {
  std::string order;
  std::vector<Segment> lines;
  std::vector<FakeServices::Curve> curves;
};

Outline Rectangle(int32_t l, int32_t t, int32_t r, int32_t b, double angle, int32_t round) {
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  AddRoundedRectangle(&services, path, l, t, r, b, angle, round);
  return {services.order[path], services.paths[path], services.curves[path]};
}

TEST(RoundedRectangle, ShapeOfTheOutlineByRoundness) {
  struct Case {
    int32_t roundness;
    int32_t width, height;  // pixels
    const char* order;
  } cases[] = {
      {0, 100, 50, "LLLL"},       {-3, 100, 50, "LLLL"}, {1, 100, 50, "LCLCLCLC"},
      {100, 100, 50, "LCLCLCLC"},  // the radius beyond both half sides: elliptical corners
      {5, 0, 0, "LCLCLCLC"},
  };
  for (const Case& c : cases) {
    const Outline o = Rectangle(0, 0, c.width * 16384, c.height * 16384, 0.0, c.roundness);
    EXPECT_EQ(o.order, c.order) << c.roundness;
  }
}

TEST(RoundedRectangle, SquareCornersAroundTheOffsetCentre) {
  // Box (0, 0)-(100, 50) pixels: the centre is (819199, 409599), half sides 819200, 409600.
  const Outline o = Rectangle(0, 0, 1638400, 819200, 0.0, 0);
  ASSERT_EQ(o.lines.size(), 4u);
  EXPECT_EQ(o.lines[0], (Segment{-1, 819199, 1638399, 819199}));
  EXPECT_EQ(o.lines[1], (Segment{1638399, 819199, 1638399, -1}));
  EXPECT_EQ(o.lines[2], (Segment{1638399, -1, -1, -1}));
  EXPECT_EQ(o.lines[3], (Segment{-1, -1, -1, 819199}));
}

TEST(RoundedRectangle, RadiusShortensTheSidesAndSetsTheHandles) {
  // Radius 10 pixels on a 100 x 50 box: the straight parts stop 163840 short of the corners,
  // the handles are 163840 / 100 * 55 = 90090.
  const Outline o = Rectangle(0, 0, 1638400, 819200, 0.0, 10);
  ASSERT_EQ(o.curves.size(), 4u);
  EXPECT_EQ(o.lines[0], (Segment{819199 - 655360, 819199, 819199 + 655360, 819199}));
  const auto& corner = o.curves[0];
  EXPECT_EQ(corner.p[1][0], 819199 + 655360 + 90090);
  EXPECT_EQ(corner.p[3][0], 1638399);
  EXPECT_EQ(corner.p[3][1], 409599 + 245760);
}

TEST(RectangleTool, PreviewIgnoresTheRotation) {
  ToolObject tool(kRectangleTool);
  ASSERT_TRUE(tool);
  std::vector<SettingValue> values = {IntegerRecord(819200, -65536000, 65536000),
                                      IntegerRecord(819200, -65536000, 65536000),
                                      IntegerRecord(0, -65536000, 65536000),
                                      IntegerRecord(0, -65536000, 65536000),
                                      RealRecord(45.0, 0, 360),
                                      IntegerRecord(0, 0, 100)};
  ASSERT_EQ(tool.Set(values), S_OK);
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  int32_t size[2] = {Fixed(20), Fixed(20)};
  ASSERT_EQ(tool->DrawPreview(&services, path, size), S_OK);
  ASSERT_EQ(services.paths[path].size(), 4u);
  // The box runs from 5 pixels to four times the size: axis-parallel lines.
  for (const Segment& s : services.paths[path]) EXPECT_TRUE(s.x0 == s.x1 || s.y0 == s.y1);
}

}  // namespace
}  // namespace kelv::test
