// The brushes through their interface: sizes and masks from the settings, and strokes on
// a small host canvas (dab rectangles, masks, coverage, step, progress, cancelling).
#include "tools/brush.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"
#include "tools/brush_shape.h"

namespace kelv::test {
namespace {

// Tests the brush objects through their interface, first the tip they report and render and then
// whole strokes on a recording canvas. Mask follows the calling order a host needs: ask for the
// size, allocate that many pixels, then render. For strokes, settings are stored first,
// BeginStroke opens the stroke, DrawStroke may run several times and EndStroke closes it. The
// canvas appends each dab and progress value to its lists and can be told to fail or cancel, so
// tests clear the lists between strokes when they want just the latest results.
std::vector<Pixel64> Mask(BrushObject& brush) {
  int32_t size[2] = {0, 0};
  EXPECT_EQ(brush->GetBrushSize(size), S_OK);
  std::vector<Pixel64> mask(static_cast<size_t>(size[0]) * size[1]);
  EXPECT_EQ(brush->RenderBrush(size[0], size[1], mask.data()), S_OK);
  return mask;
}

TEST(Brush, SizesHoldTheSettingsToTheirRanges) {
  struct Case {
    uint8_t xx;
    int32_t width, height;
    double rotation;
    int32_t w, h;
  } cases[] = {
      {kRoundBrush, 0, 0, 0, 1, 1},            // below the range: 1 x 1
      {kRoundBrush, 1000, 1000, 0, 100, 100},  // above: 100 x 100
      {kRoundBrush, 10, 10, 45, 10, 10},
      {kRoundBrush, 10, 20, 90, 20, 10},
      {kRectangleBrush, 10, 10, 45, 14, 14},
      {kRectangleBrush, -5, 7, 0, 1, 7},
      {kRectangleBrush, 100, 100, 720, 100, 100},  // rotation held to 360
  };
  for (const Case& c : cases) {
    BrushObject brush(c.xx);
    ASSERT_TRUE(brush);
    BrushSettings s;
    // Each size is held to 1 to 100 separately and before the rotation is applied: -5 x 7 becomes
    // 1 x 7, and 1000 x 1000 becomes 100 x 100.
    s.width = c.width, s.height = c.height, s.rotation = c.rotation;
    ASSERT_EQ(brush.Set(s.Records()), S_OK);
    // Neither value can be a real size, so a call that succeeds without writing is noticed.
    int32_t size[2] = {-1, -1};
    EXPECT_EQ(brush->GetBrushSize(size), S_OK);
    // int{} makes the stream print a number; a uint8_t would come out as a character.
    EXPECT_EQ(size[0], c.w) << int{c.xx} << " " << c.width << "x" << c.height;
    EXPECT_EQ(size[1], c.h) << int{c.xx} << " " << c.width << "x" << c.height;
  }
}

TEST(Brush, NewBrushReadsThePageDefaults) {
  // Empty records read as the page's initial values: 1 x 1, full opacity and density.
  BrushObject brush(kRoundBrush);
  ASSERT_TRUE(brush);
  const auto mask = Mask(brush);
  ASSERT_EQ(mask.size(), 1u);
  EXPECT_EQ(mask[0].alpha, 65535);
}

TEST(Brush, MaskIsTheTipOfTheSettings) {
  BrushObject brush(kRectangleBrush);
  BrushSettings s;
  s.width = 7, s.height = 4, s.rotation = 20, s.hardness = 0.4, s.opacity = 0.7;
  ASSERT_EQ(brush.Set(s.Records()), S_OK);
  // The same tip is rendered directly and through the brush, with the density left at its default
  // on both sides. At 20 degrees the 7 x 4 tip spans 7.95 x 6.15, so both masks have 7 x 6 pixels.
  TipParameters tip;
  tip.width = 7, tip.height = 4, tip.rotation = 20, tip.hardness = 0.4, tip.opacity = 0.7;
  const TipSize size = RotatedTipSize(tip);
  std::vector<Pixel64> expected(static_cast<size_t>(size.width) * size.height);
  RenderRectangleTip(tip, size.width, size.height, expected.data());
  const auto mask = Mask(brush);
  ASSERT_EQ(mask.size(), expected.size());
  for (size_t k = 0; k < mask.size(); ++k) EXPECT_EQ(mask[k].alpha, expected[k].alpha) << k;
}

TEST(Brush, RenderBrushChecksItsArguments) {
  BrushObject brush(kRoundBrush);
  Pixel64 p{};
  EXPECT_EQ(brush->RenderBrush(1, 1, nullptr), E_POINTER);
  // A real buffer with a zero width: the interface reports an error here, whereas the tip
  // renderers below it just write nothing.
  EXPECT_EQ(brush->RenderBrush(0, 1, &p), E_INVALIDARG);
  EXPECT_EQ(brush->GetBrushSize(nullptr), E_POINTER);
}

// A brush stroking paths on a ToolCanvas.
class BrushStroke : public ::testing::Test {
 protected:
  // The settings go in before BeginStroke, so the stroke starts with them. Antialiasing belongs to
  // the canvas, not to the brush's records.
  void Use(const BrushSettings& s, int32_t antialias = 0) {
    ASSERT_TRUE(brush);
    ASSERT_EQ(brush.Set(s.Records()), S_OK);
    canvas.antialias = antialias;
    ASSERT_EQ(brush->BeginStroke(0), S_OK);
  }
  HRESULT Stroke(const std::vector<Segment>& segments, RECT* out) {
    return brush->DrawStroke(&canvas, canvas.services.MakePath(segments), out);
  }
  // Closes the stroke that Use opened, while the canvas still exists. A brush that could not be
  // created has nothing to end.
  void TearDown() override {
    if (brush) {
      EXPECT_EQ(brush->EndStroke(0), S_OK);
    }
  }

  BrushObject brush{kRoundBrush};
  ToolCanvas canvas;
};

TEST_F(BrushStroke, ClickPlacesOneDab) {
  BrushSettings s;
  s.width = s.height = 5;
  Use(s);
  // Filled with values that a union would keep: the expected top of 18 is reached only if
  // DrawStroke overwrites the rectangle.
  RECT out{9, 9, 9, 9};
  // A segment of zero length is a click and still places a dab.
  ASSERT_EQ(Stroke({{Fixed(10), Fixed(20), Fixed(10), Fixed(20)}}, &out), S_OK);
  ASSERT_EQ(canvas.dabs.size(), 1u);
  const FilterRegion& r = canvas.dabs[0].record;
  // left = x - w / 2, right = left + w
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 18);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, 23);
  EXPECT_EQ(r.format, 1);
  EXPECT_EQ(r.resultCode, 1002);
  const double scale = r.scale;  // a packed field: read by value
  EXPECT_EQ(scale, 1.0);
  // The path's pixel box grown by 2 and by the tip.
  EXPECT_EQ(r.boundsLeft, 10 - 2 - 5);
  EXPECT_EQ(r.boundsTop, 20 - 2 - 5);
  EXPECT_EQ(r.boundsRight, 11 + 2 + 5);
  EXPECT_EQ(r.boundsBottom, 21 + 2 + 5);
  // The returned rectangle is the area the dab touched, not the larger bounds handed to the
  // canvas.
  EXPECT_EQ(out.left, 8);
  EXPECT_EQ(out.top, 18);
  EXPECT_EQ(out.right, 13);
  EXPECT_EQ(out.bottom, 23);
  const auto mask = Mask(brush);
  ASSERT_EQ(canvas.dabs[0].pixels.size(), mask.size());
  for (size_t k = 0; k < mask.size(); ++k) {
    EXPECT_EQ(canvas.dabs[0].pixels[k].alpha, mask[k].alpha) << k;
  }
  // Progress is the segment's index over the count, so a single segment reports 0 / 1 and never 1.
  EXPECT_EQ(canvas.progress, std::vector<float>{0.0f});
}

TEST_F(BrushStroke, PixelSteppingCompositesTheEndPixelTwice) {
  Use(BrushSettings{});
  RECT out{};
  ASSERT_EQ(Stroke({{Fixed(0), Fixed(0), Fixed(3), Fixed(0)}}, &out), S_OK);
  std::vector<int32_t> xs;
  for (const auto& d : canvas.dabs) xs.push_back(d.record.left);
  // The segment's walk covers 0 to 3 and its end pixel is then composited once more, giving five
  // dabs for four pixels.
  EXPECT_EQ(xs, (std::vector<int32_t>{0, 1, 2, 3, 3}));
  EXPECT_EQ(out.left, 0);
  // The last dab starts at 3 and is one pixel wide, and the right edge is exclusive.
  EXPECT_EQ(out.right, 4);
}

TEST_F(BrushStroke, StepFiveSpacesDabsFivePixelsApart) {
  BrushSettings s;
  s.step = 5;
  Use(s);
  RECT out{};
  ASSERT_EQ(Stroke({{Fixed(3), Fixed(0), Fixed(20), Fixed(0)}}, &out), S_OK);
  std::vector<int32_t> xs;
  for (const auto& d : canvas.dabs) xs.push_back(d.record.left);
  // The next dab would fall at 23, beyond the segment's end at 20. With a step above 1 the end
  // pixel gets no dab of its own.
  EXPECT_EQ(xs, (std::vector<int32_t>{3, 8, 13, 18}));
  // The last dab survives into the next call until the next BeginStroke.
  canvas.dabs.clear();
  // Pixel 20 is just 2 from the last dab at 18, so the first dab waits until 23, and the following
  // one at 28 lies past the end.
  ASSERT_EQ(Stroke({{Fixed(20), Fixed(0), Fixed(26), Fixed(0)}}, &out), S_OK);
  ASSERT_EQ(canvas.dabs.size(), 1u);
  EXPECT_EQ(canvas.dabs[0].record.left, 23);
  // BeginStroke forgets the last dab, so the first pixel of the new path is dabbed at once
  // although it is only 3 from 23.
  ASSERT_EQ(brush->BeginStroke(0), S_OK);
  canvas.dabs.clear();
  ASSERT_EQ(Stroke({{Fixed(20), Fixed(0), Fixed(21), Fixed(0)}}, &out), S_OK);
  ASSERT_EQ(canvas.dabs.size(), 1u);
  EXPECT_EQ(canvas.dabs[0].record.left, 20);
}

TEST_F(BrushStroke, AntialiasedStepDabsOnlyOnWellCoveredPixels) {
  BrushSettings s;
  s.step = 3;
  Use(s, 1);
  RECT out{};
  // The start lies off the pixel grid and the line is slanted, so it covers the pixels along its
  // way unevenly.
  const Segment segment{Fixed(0) + 3000, Fixed(0) + 5000, Fixed(12), Fixed(4)};
  ASSERT_EQ(Stroke({segment}, &out), S_OK);
  ASSERT_FALSE(canvas.dabs.empty());
  for (const auto& d : canvas.dabs) {
    // With a larger step the coverage decides whether a dab is placed and does not weaken it,
    // unlike in the single-step stroke of the next test.
    EXPECT_EQ(d.pixels[0].alpha, 65535);  // full dabs
  }
  // Every dab is at least a step from the one before it.
  for (size_t k = 1; k < canvas.dabs.size(); ++k) {
    const int32_t dx = canvas.dabs[k].record.left - canvas.dabs[k - 1].record.left;
    const int32_t dy = canvas.dabs[k].record.top - canvas.dabs[k - 1].record.top;
    // The tip is one pixel, so differences of the corners are distances between dabs. An offset of
    // 2, 2 gives 8 and is too close; 3, 0 is enough.
    EXPECT_TRUE(std::abs(dx) >= 3 || std::abs(dy) >= 3 || dx * dx + dy * dy >= 9) << k;
  }
}

TEST_F(BrushStroke, AntialiasedCoverageScalesTheMask) {
  BrushSettings s;
  s.width = s.height = 3;
  // At hardness 1 all nine pixels of the 3 x 3 disc are full, the corners included at 0.943 of the
  // radius. The centre's alpha in a dab is therefore the coverage itself.
  s.hardness = 1.0;
  Use(s, 1);
  RECT out{};
  ASSERT_EQ(Stroke({{100, 200, 5000, 9000}}, &out), S_OK);  // inside one pixel
  ASSERT_FALSE(canvas.dabs.empty());
  const auto mask = Mask(brush);
  for (const auto& d : canvas.dabs) {
    // Each dab is the mask times one coverage; the tip's centre pixel has full alpha.
    const uint32_t q = d.pixels[4].alpha;
    for (size_t k = 0; k < mask.size(); ++k) {
      // The product is at most 65535 * 65535, which fits because q is unsigned and 32 bits wide.
      EXPECT_EQ(d.pixels[k].alpha, mask[k].alpha * q / 65535) << k;
      EXPECT_EQ(d.pixels[k].red | d.pixels[k].green | d.pixels[k].blue, 0);
    }
  }
}

TEST_F(BrushStroke, ProgressCountsSegmentsAndCancelStops) {
  Use(BrushSettings{});
  RECT out{};
  const std::vector<Segment> path = {{Fixed(0), Fixed(0), Fixed(1), Fixed(0)},
                                     {Fixed(1), Fixed(0), Fixed(2), Fixed(0)},
                                     {Fixed(2), Fixed(0), Fixed(3), Fixed(0)}};
  ASSERT_EQ(Stroke(path, &out), S_OK);
  EXPECT_EQ(canvas.progress, (std::vector<float>{0.0f, 1.0f / 3, 2.0f / 3}));
  canvas.dabs.clear();
  canvas.progress.clear();
  // The first progress call already refuses. The stroke must pass that very code on to its caller,
  // not replace it with a general failure.
  canvas.onProgress = [](float) { return static_cast<HRESULT>(-5); };
  EXPECT_EQ(Stroke(path, &out), -5);
  // Progress is reported after a segment is drawn, so the cancelled segment's dabs at 0, 1 and 1
  // again are already on the canvas.
  EXPECT_EQ(canvas.dabs.size(), 3u);  // the first segment only
  EXPECT_EQ(canvas.progress.size(), 1u);
}

TEST_F(BrushStroke, ZeroSegmentCountDividesByOne) {
  Use(BrushSettings{});
  // The path claims no segments while two can be read. Drawing follows the segments themselves,
  // and the count serves just as the divisor, raised to 1: 0 / 1, then 1 / 1.
  canvas.services.reportedCount = 0;
  RECT out{};
  ASSERT_EQ(
      Stroke({{Fixed(0), Fixed(0), Fixed(0), Fixed(0)}, {Fixed(0), Fixed(0), Fixed(0), Fixed(0)}},
             &out),
      S_OK);
  EXPECT_EQ(canvas.progress, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(BrushStroke, FailingCanvasInfoDrawsNothing) {
  Use(BrushSettings{});
  // The canvas is asked about itself before the first dab, so its error comes back with the
  // picture untouched.
  canvas.canvasInfoResult = E_FAIL;
  RECT out{};
  EXPECT_EQ(Stroke({{Fixed(0), Fixed(0), Fixed(4), Fixed(0)}}, &out), E_FAIL);
  EXPECT_TRUE(canvas.dabs.empty());
}

TEST_F(BrushStroke, EmptyPathGivesAnEmptyRectangle) {
  Use(BrushSettings{});
  // Starts as a non-empty rectangle to show that it is cleared even when there is nothing to draw.
  RECT out{5, 5, 9, 9};
  EXPECT_EQ(Stroke({}, &out), S_OK);
  // The OR of the four sides is zero only when each of them is zero.
  EXPECT_EQ(out.left | out.top | out.right | out.bottom, 0);
  EXPECT_TRUE(canvas.dabs.empty());
  EXPECT_TRUE(canvas.progress.empty());
}

TEST_F(BrushStroke, SettingsChangedAfterBeginStrokeGetBuffersOfTheNewSize) {
  // BeginStroke runs here with the 1 x 1 defaults. Buffers sized at that moment would be too small
  // for the 9 x 9 tip set next, whose dab needs 81 pixels.
  Use(BrushSettings{});
  BrushSettings bigger;
  bigger.width = bigger.height = 9;
  ASSERT_EQ(brush.Set(bigger.Records()), S_OK);
  RECT out{};
  ASSERT_EQ(Stroke({{Fixed(50), Fixed(50), Fixed(50), Fixed(50)}}, &out), S_OK);
  ASSERT_EQ(canvas.dabs.size(), 1u);
  EXPECT_EQ(canvas.dabs[0].pixels.size(), 81u);
  // And without BeginStroke at all.
  BrushObject other(kRectangleBrush);
  ASSERT_EQ(other.Set(bigger.Records()), S_OK);
  canvas.dabs.clear();
  ASSERT_EQ(other->DrawStroke(&canvas, canvas.services.MakePath({{0, 0, 0, 0}}), &out), S_OK);
  EXPECT_EQ(canvas.dabs.size(), 1u);
  // TearDown ends the fixture's brush alone, so this second one is ended here.
  EXPECT_EQ(other->EndStroke(0), S_OK);
}

TEST_F(BrushStroke, ThousandsOfSegments) {
  BrushSettings s;
  s.width = s.height = 4;
  Use(s, 1);
  std::vector<Segment> path;
  int32_t x = Fixed(0), y = Fixed(0);
  for (int k = 0; k < 3000; ++k) {
    // The offsets sum to zero over 7 and 5 segments, so the path wanders near its start and cannot
    // overflow. At k = 17, and every 35 after that, both offsets are zero and the segment has no
    // length.
    const int32_t nx = x + ((k % 7) - 3) * 9000, ny = y + ((k % 5) - 2) * 13000;
    path.push_back({x, y, nx, ny});
    x = nx, y = ny;
  }
  RECT out{};
  ASSERT_EQ(Stroke(path, &out), S_OK);
  // One report for each segment, those without length included.
  EXPECT_EQ(canvas.progress.size(), 3000u);
  EXPECT_FALSE(canvas.dabs.empty());
  // The returned rectangle has to enclose the dabs of the whole path, not just those of the last
  // segment.
  for (const auto& d : canvas.dabs) {
    EXPECT_GE(d.record.left, out.left);
    EXPECT_LE(d.record.right, out.right);
  }
}

}  // namespace
}  // namespace kelv::test
