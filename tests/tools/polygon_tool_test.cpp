// The polygon outline: vertices from (0, -hy), stars from a negative deviation, collapsed
// boxes, many sides, and the tool's clamps of sides and deviation.
#include "tools/polygon_tool.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

std::vector<Segment> Polygon(int32_t l, int32_t t, int32_t r, int32_t b, int32_t n, double dev,
                             double angle = 0.0) {
  FakeServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  AddPolygon(&services, path, l, t, r, b, n, dev, angle);
  return services.paths[path];
}

TEST(PolygonOutline, FiveSidesStartAtTheTopVertexAndClose) {
  const std::vector<Segment> s = Polygon(-163840, -163840, 163840, 163840, 5, 0.0);
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].x0, 0);
  EXPECT_EQ(s[0].y0, -163840);
  // Vertex 1 at 72 degrees: (trunc(sin 72 * hx), trunc(cos 72 * -hy)).
  const double phi = 6.2831852 / 5;
  EXPECT_EQ(s[0].x1, static_cast<int32_t>(std::sin(phi) * 163840));
  EXPECT_EQ(s[0].y1, static_cast<int32_t>(std::cos(phi) * -163840));
  EXPECT_EQ(s[4].x1, s[0].x0);  // the outline closes on its first vertex
  EXPECT_EQ(s[4].y1, s[0].y0);
  for (size_t i = 1; i < s.size(); ++i) EXPECT_EQ(s[i].x0, s[i - 1].x1);
}

TEST(PolygonOutline, NegativeDeviationMakesAStar) {
  const std::vector<Segment> plain = Polygon(-163840, -163840, 163840, 163840, 5, 0.0);
  const std::vector<Segment> star = Polygon(-163840, -163840, 163840, 163840, 5, -0.5);
  ASSERT_EQ(star.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    const Segment& edge = plain[i];
    // The inner point: half of the edge midpoint's distance from the centre.
    EXPECT_EQ(star[2 * i].x1, static_cast<int32_t>((int64_t{edge.x0} + edge.x1) * 0.5 * 0.5));
    EXPECT_EQ(star[2 * i].y1, static_cast<int32_t>((int64_t{edge.y0} + edge.y1) * 0.5 * 0.5));
    EXPECT_EQ(star[2 * i + 1].x1, edge.x1);
  }
}

TEST(PolygonOutline, ZeroWidthCollapsesOntoTheVertical) {
  for (const Segment& s : Polygon(Fixed(10), Fixed(0), Fixed(10), Fixed(40), 7, -0.3)) {
    EXPECT_EQ(s.x0, Fixed(10));
    EXPECT_EQ(s.x1, Fixed(10));
  }
}

TEST(PolygonOutline, SideCountsAtTheEdges) {
  EXPECT_TRUE(Polygon(0, 0, 100, 100, 0, 0.0).empty());
  EXPECT_TRUE(Polygon(0, 0, 100, 100, -4, 0.0).empty());
  EXPECT_EQ(Polygon(0, 0, 100, 100, 1, 0.0).size(), 1u);  // one zero-length edge
  // Thousands of vertices still close on the first one.
  const std::vector<Segment> many = Polygon(-1638400, -1638400, 1638400, 1638400, 5000, -0.1);
  ASSERT_EQ(many.size(), 10000u);
  EXPECT_EQ(many.back().x1, many.front().x0);
  EXPECT_EQ(many.back().y1, many.front().y0);
}

TEST(PolygonTool, SidesAndDeviationAreHeldToTheirRanges) {
  ToolObject tool(kPolygonTool);
  ASSERT_TRUE(tool);
  std::vector<SettingValue> values = {IntegerRecord(Fixed(20), -65536000, 65536000),
                                      IntegerRecord(Fixed(20), -65536000, 65536000),
                                      IntegerRecord(0, -65536000, 65536000),
                                      IntegerRecord(0, -65536000, 65536000),
                                      RealRecord(0.0, 0, 360),
                                      IntegerRecord(1000, 3, 20),
                                      RealRecord(-7.0, 0, 9900)};
  ASSERT_EQ(tool.Set(values), S_OK);
  ToolCanvas canvas;
  ASSERT_EQ(tool->Draw(&canvas, 0), S_OK);
  ASSERT_EQ(canvas.strokes.size(), 1u);
  EXPECT_EQ(canvas.strokes[0].segments.size(), 40u);  // 20 sides, bent: a star
  EXPECT_EQ(canvas.strokes[0].kind, 1);
}

}  // namespace
}  // namespace kelv::test
