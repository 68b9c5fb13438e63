// The drop shadow's hand-back (code 1015) in the host: merged over the bitmap on its own
// rectangle whatever the coverage there, and, through the driver with the module's
// filter, a shadow under the selection that matches the plain reference everywhere,
// its blur kept past the bounds' right and bottom edges as well as the left and top.
#include <gtest/gtest.h>

#include "tests/canvas/filter_setup.h"

namespace kelv::host::module_filters {
namespace {

TEST(ShadowMergeTest, TheRecordIsLaidOverTheBitmapWhateverTheCoverage) {
  const Pixel64 sentinel{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD};
  const Pixel64 shadowPixel{1000, 2000, 3000, 40000};
  for (uint8_t coverage : {0, 128, 255}) {
    Image image(4, 3, sentinel);
    image.at(2, 1) = Pixel64{60000, 50000, 40000, 65535};
    Selection selection(4, 3);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) selection.set(x, y, coverage);
    }
    Canvas canvas(image);
    canvas.SetSelection(&selection);
    // Two by two from (2, 1): half of it lies off the bitmap.
    std::vector<Pixel64> shadow(4, shadowPixel);
    shadow[1].alpha = 0;  // where the filter found the selection covering fully
    FilterRegion record{2, 1, 4, 3, kPixelFormat64, shadow.data(), 0, 0, 4, 3, 1.0, 1015};
    ASSERT_EQ(canvas.PutPixels(&record, 1015), S_OK);
    EXPECT_EQ(canvas.lastCode(), 1015);
    EXPECT_TRUE(Same(image.at(2, 1), PaintOver(Pixel64{60000, 50000, 40000, 65535}, shadowPixel,
                                               40000, 65535 - 40000)))
        << int(coverage) << ": " << Text(image.at(2, 1));
    EXPECT_TRUE(Same(image.at(3, 1), sentinel)) << int(coverage);
    // Canvas row 2 is the picture's top row.
    EXPECT_TRUE(Same(image.at(2, 0), PaintOver(sentinel, shadowPixel, 40000, 65535 - 40000)))
        << int(coverage);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 2; ++x) {
        EXPECT_TRUE(Same(image.at(x, y), sentinel)) << int(coverage) << " " << x << "," << y;
      }
    }
    EXPECT_TRUE(Same(image.at(2, 2), sentinel)) << int(coverage);
  }
}

TEST(ShadowMergeTest, AnOpaqueShadowOverAnOpaquePixelTakesItsColour) {
  Image image(1, 1, Pixel64{5, 6, 7, 65535});
  Canvas canvas(image);
  Pixel64 shadow{100, 200, 300, 65535};
  FilterRegion record{0, 0, 1, 1, kPixelFormat64, &shadow, 0, 0, 1, 1, 1.0, 1015};
  ASSERT_EQ(canvas.PutPixels(&record, 1015), S_OK);
  EXPECT_TRUE(Same(image.at(0, 0), (Pixel64{100, 200, 300, 65535}))) << Text(image.at(0, 0));
}

enum class Shape { kNone, kRect, kEllipse };

struct ShadowCase {
  const char* name;
  Shape shape;
  RECT rect;  // of the selection
  int32_t horizontal, vertical;
  int32_t blur;
  const char* colour;  // #RRGGBBAA into settings 3 to 6
  int32_t tileSize;
};

void PrintTo(const ShadowCase& c, std::ostream* out) {
  *out << c.name;
}

class DropShadowThroughTheDriver : public testing::TestWithParam<ShadowCase> {};

Pixel64 ColourOf(const char* text) {
  Pixel64 colour{};
  std::string error;
  EXPECT_TRUE(ParseColour(text, colour, error)) << error;
  return colour;
}

TEST_P(DropShadowThroughTheDriver, MatchesThePlainReference) {
  const ShadowCase& c = GetParam();
  FilterSetup setup;
  ASSERT_TRUE(Prepare("BMPShadowCF",
                      {{"0=" + std::to_string(c.horizontal), "1=" + std::to_string(c.vertical),
                        "2=" + std::to_string(c.blur), std::string("3=") + c.colour}},
                      setup));
  constexpr int32_t kWidth = 34, kHeight = 26;
  const Image source = Picture(kWidth, kHeight);
  Selection selection = c.shape == Shape::kRect      ? Selection::Rectangle(kWidth, kHeight, c.rect)
                        : c.shape == Shape::kEllipse ? Selection::Ellipse(kWidth, kHeight, c.rect)
                                                     : Selection::Everything(kWidth, kHeight);
  Image image = source;
  ApplyOptions options;
  options.selection = c.shape == Shape::kNone ? nullptr : &selection;
  options.tileSize = c.tileSize;
  ApplyReport report;
  const Status status = ApplyColorFilter(setup.job, image, options, &report);
  ASSERT_TRUE(status.ok) << status.message;
  EXPECT_EQ(report.threads, 1);
  EXPECT_EQ(report.handBacks, report.regions);
  const Image expected = c.shape == Shape::kNone
                             ? source
                             : ShadowReference(source, selection, c.horizontal, -c.vertical, c.blur,
                                               ColourOf(c.colour));
  EXPECT_TRUE(SameImage(image, expected));
  // The selected content itself never changes where it is fully selected.
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      if (selection.at(x, y) == 255) {
        ASSERT_TRUE(Same(image.at(x, y), source.at(x, y))) << x << "," << y;
      }
    }
  }
}

const ShadowCase kShadowCases[] = {
    {"SharpOffsetRectangle", Shape::kRect, {6, 5, 16, 13}, 4, 3, 0, "#102030c0", 256},
    {"BlurredRectangle", Shape::kRect, {8, 7, 20, 16}, 2, -2, 3, "#000000ff", 256},
    // Small regions: only those at the bounds' left and top edges grow to the left and up,
    // and the ones past the right and bottom edges carry the rest of the blur.
    {"BlurredRectangleSmallRegions", Shape::kRect, {8, 7, 20, 16}, 2, -2, 3, "#000000ff", 5},
    {"BlurredEllipseSoftEdges", Shape::kEllipse, {5, 4, 23, 18}, -3, 2, 2, "#400000a0", 7},
    {"NoOffsetOnlyTheBlurShows", Shape::kEllipse, {9, 6, 25, 20}, 0, 0, 3, "#ffffffff", 6},
    // Partly off the bitmap on the right and at the bottom: clipped there.
    {"AtTheBitmapsEdge", Shape::kRect, {24, 17, 34, 26}, 3, -3, 4, "#204060ff", 4},
    // Everything is selected and in front: nothing to see.
    {"WithoutASelection", Shape::kNone, {0, 0, 0, 0}, 5, 5, 2, "#000000ff", 8},
};

INSTANTIATE_TEST_SUITE_P(Cases, DropShadowThroughTheDriver, testing::ValuesIn(kShadowCases),
                         [](const testing::TestParamInfo<ShadowCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ShadowMarginTest, RegionsReachPastTheRightAndBottomByTheBlur) {
  FilterSetup setup;
  ASSERT_TRUE(Prepare("BMPShadowCF", {{"0=0", "1=0", "2=4", "3=#000000ff"}}, setup));
  // The blurred shape reaches 4 pixels past every edge of the bounds.
  EXPECT_EQ(RegionMargin(setup.job.clsid, &setup.settings, 1.0), 4);
  const Image source = Picture(20, 16);
  const Selection selection = Selection::Rectangle(20, 16, RECT{4, 4, 10, 9});
  Image image = source;
  ApplyOptions options;
  options.selection = &selection;
  options.tileSize = 3;
  ApplyReport report;
  ASSERT_TRUE(ApplyColorFilter(setup.job, image, options, &report).ok);
  // Bounds 6 x 5 grown to 10 x 9: 4 x 3 regions of at most 3 pixels a side.
  EXPECT_EQ(report.regions, 12);
  EXPECT_TRUE(
      SameImage(image, ShadowReference(source, selection, 0, 0, 4, Pixel64{0, 0, 0, 65535})));
  // A ring of shadow on all four sides, the right and bottom ones included.
  for (const auto& [x, y] : {std::pair{2, 6}, {11, 6}, {6, 2}, {6, 10}}) {
    EXPECT_FALSE(Same(image.at(x, y), source.at(x, y))) << x << "," << y;
    EXPECT_LT(image.at(x, y).red, source.at(x, y).red) << x << "," << y;
  }
}

}  // namespace
}  // namespace kelv::host::module_filters
