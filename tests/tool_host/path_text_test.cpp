// The command line's path texts, SVG paths and selection pictures: picture coordinates
// in and out, the canvas frame between.
#include "host/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelv::host::toolhost {
namespace {

constexpr int32_t kHeight = 10;

std::vector<PathSegment> Parse(const std::string& text, std::string* error = nullptr) {
  CanvasServices services;
  int32_t path = 0;
  services.CreatePath(&path);
  std::string message;
  const bool ok = AddPathText(text, kHeight, services, path, message);
  if (error) *error = ok ? "" : message;
  return ok ? *services.Segments(path) : std::vector<PathSegment>{};
}

int32_t Centre(int32_t pixel) {
  return pixel * 16384 + 8192;
}

TEST(PathTextTest, PointsArePixelCentresInTheCanvasFrame) {
  const std::vector<PathSegment> segments = Parse("1,0 4,9 m 6,2 7,2");
  ASSERT_EQ(segments.size(), 2u);
  // Picture row 0 is canvas y 9, row 9 canvas y 0.
  EXPECT_EQ(segments[0].p0[0], Centre(1));
  EXPECT_EQ(segments[0].p0[1], Centre(9));
  EXPECT_EQ(segments[0].p1[0], Centre(4));
  EXPECT_EQ(segments[0].p1[1], Centre(0));
  // "m" starts a new piece: no segment from (4, 9) to (6, 2).
  EXPECT_EQ(segments[1].p0[0], Centre(6));
  EXPECT_EQ(segments[1].p0[1], Centre(7));
}

TEST(PathTextTest, CurvesAndClicks) {
  const std::vector<PathSegment> curve = Parse("0,5 c 3,0 6,9 9,5 9,0");
  ASSERT_GT(curve.size(), 2u);
  EXPECT_EQ(curve.front().p0[1], Centre(4));
  EXPECT_EQ(curve[curve.size() - 2].p1[0], Centre(9));  // the curve ends at (9, 5)
  EXPECT_EQ(curve.back().p1[1], Centre(9));             // then a line up to (9, 0)
  // A single point is a click: one zero-length segment.
  const std::vector<PathSegment> click = Parse("3,3");
  ASSERT_EQ(click.size(), 1u);
  EXPECT_EQ(click[0].p0[0], click[0].p1[0]);
  EXPECT_EQ(click[0].p0[1], click[0].p1[1]);

  std::string error;
  for (const char* wrong : {"", "c 1,1 2,2 3,3", "1,1 c 2,2 3,3", "1,1 x", "1,1 2", "5000000,1"}) {
    Parse(wrong, &error);
    EXPECT_FALSE(error.empty()) << wrong;
  }
}

TEST(PathTextTest, SvgPathsAreInPictureCoordinates) {
  // A closed triangle and an open line recorded in the canvas frame of a 10-high picture.
  const RecordedPath outline{1,
                             {{{0, 0}, {16384 * 4, 0}},
                              {{16384 * 4, 0}, {16384 * 4, 16384 * 2 + 8192}},
                              {{16384 * 4, 16384 * 2 + 8192}, {0, 0}}}};
  const RecordedPath line{0, {{{16384, 16384}, {16384 * 3, 16384}}}};
  const std::string svg = PathsSvg({outline, line}, 8, kHeight);
  EXPECT_NE(svg.find("width=\"8\" height=\"10\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("d=\"M 0 10 L 4 10 L 4 7.5 L 0 10 Z\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("d=\"M 1 9 L 3 9\""), std::string::npos) << svg;
}

TEST(PathTextTest, SelectionPictureIsTheCoverageInGrey) {
  Selection selection(3, 2);
  selection.set(0, 0, 255);
  selection.set(2, 1, 128);
  const Image picture = SelectionPicture(selection);
  ASSERT_EQ(picture.width, 3);
  ASSERT_EQ(picture.height, 2);
  EXPECT_EQ(picture.at(0, 0).red, 65535);
  EXPECT_EQ(picture.at(2, 1).green, 128 * 257);
  EXPECT_EQ(picture.at(1, 0).blue, 0);
  EXPECT_EQ(picture.at(1, 0).alpha, 65535);
}

}  // namespace
}  // namespace kelv::host::toolhost
