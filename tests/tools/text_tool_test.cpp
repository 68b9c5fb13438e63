// The text tool's layout: lines closed by carriage returns and line feeds, alignment per
// line, the units of the two forms and the pixel heights of sizes.
#include "tools/text_tool.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelv::test {
namespace {

// Checks the text layout by its numbers alone, without drawing a picture. Each test builds runs,
// passes them to LayOutText with an origin and compares the pen of single glyphs and the pair kept
// for each line, width first and vertical step second. The bitmap form counts in whole pixels and
// the vector form in 1/16384 of a pixel, so a comparison of the two has to scale.
TextRun MakeRun(const std::string& text, int32_t size, const char* face = "Arial",
                int32_t bold = 0) {
  TextRun run;
  run.text = text;
  std::strncpy(run.face, face, sizeof run.face - 1);
  run.size = size;
  run.bold = bold;
  return run;
}

TEST(TextLayout, PixelHeightsOfSizes) {
  // The height is points * 96 / 72, rounded to nearest: 8 points give 10.67, so 11. Sizes of zero
  // or less give 1, and 5000 is held at 2184, the height 1638 points would have.
  const std::pair<int32_t, int32_t> cases[] = {{12, 16}, {8, 11}, {9, 12},     {72, 96},
                                               {0, 1},   {-5, 1}, {5000, 2184}};
  for (auto [points, pixels] : cases) EXPECT_EQ(RunPixelHeight(points), pixels) << points;
}

TEST(TextLayout, CarriageReturnAndLineFeedEachBreakALine) {
  const int64_t origin[2] = {100, 200};
  TextLayout layout = LayOutText({MakeRun("a\r\nb", 12)}, TextForm::kBitmap, origin, 0);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_GT(layout.lines[0].first, 0);
  // The step is negative because y grows upwards, so a lower line has a smaller y.
  EXPECT_LT(layout.lines[0].second, 0);
  EXPECT_EQ(layout.lines[1], (std::pair<int64_t, int64_t>{0, 0}));  // empty lines keep 0
  ASSERT_EQ(layout.glyphs.size(), 2u);
  EXPECT_EQ(layout.glyphs[0].pen[0], 100);
  EXPECT_EQ(layout.glyphs[0].pen[1], 200);
  // y moves by the height of each line entered: the empty one, then the last.
  EXPECT_EQ(layout.glyphs[1].pen[0], 100);
  EXPECT_EQ(layout.glyphs[1].pen[1], 200 + layout.lines[2].second);
}

TEST(TextLayout, AlignmentUsesEachLinesOwnWidth) {
  const int64_t origin[2] = {500, 0};
  for (int32_t alignment : {0, 1, 2}) {
    SCOPED_TRACE(alignment);
    TextLayout layout =
        LayOutText({MakeRun("wide line\nab", 20)}, TextForm::kBitmap, origin, alignment);
    ASSERT_EQ(layout.lines.size(), 2u);
    const int64_t shift[2] = {alignment == 0   ? 0
                              : alignment == 1 ? layout.lines[0].first / 2
                                               : layout.lines[0].first,
                              alignment == 0   ? 0
                              : alignment == 1 ? layout.lines[1].first / 2
                                               : layout.lines[1].first};
    EXPECT_EQ(layout.glyphs.front().pen[0], 500 - shift[0]);
    // The first line has nine characters and the line feed makes no glyph, so index 9 is the first
    // glyph of the second line.
    EXPECT_EQ(layout.glyphs[9].ch, 'a');
    EXPECT_EQ(layout.glyphs[9].pen[0], 500 - shift[1]);
  }
}

TEST(TextLayout, VectorFormCountsInFixedPointScaledByThePixelHeight) {
  const int64_t origin[2] = {8192, 8192};
  TextLayout vector = LayOutText({MakeRun("AA", 12)}, TextForm::kVector, origin, 0);
  ASSERT_EQ(vector.glyphs.size(), 2u);
  // A is 1366 of 2048 units wide; the em of a 12-point run is 16 pixels.
  EXPECT_EQ(vector.lines[0].first, 2 * 1366 * 16 * 8);
  // The advance: gmCellIncX at a 128-unit em, times h * 128.
  EXPECT_NEAR(static_cast<double>(vector.glyphs[1].pen[0] - 8192), 1366.0 * 16 * 8, 16 * 128);
  TextLayout bitmap = LayOutText({MakeRun("AA", 12)}, TextForm::kBitmap, origin, 0);
  // The bitmap form rounds each advance to whole pixels, so two glyphs may differ by up to two
  // pixels.
  EXPECT_NEAR(static_cast<double>(bitmap.lines[0].first) * 16384, vector.lines[0].first, 2 * 16384);
}

TEST(TextLayout, MissingFaceFallsBackAndEmptyTextHasOneEmptyLine) {
  const int64_t origin[2] = {0, 0};
  TextLayout fallback =
      LayOutText({MakeRun("x", 12, "No Such Face Anywhere")}, TextForm::kBitmap, origin, 0);
  EXPECT_EQ(fallback.glyphs.size(), 1u);
  TextLayout empty = LayOutText({}, TextForm::kBitmap, origin, 0);
  EXPECT_EQ(empty.lines, (std::vector<std::pair<int64_t, int64_t>>{{0, 0}}));
  EXPECT_TRUE(empty.glyphs.empty());
}

TEST(TextLayout, RunsComeFromTheReader) {
  std::vector<TextRun> runs =
      ReadTextRuns("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs32 Hi\\par\\b Yo}");
  ASSERT_EQ(runs.size(), 2u);
  const int64_t origin[2] = {0, 0};
  TextLayout layout = LayOutText(runs, TextForm::kBitmap, origin, 0);
  EXPECT_EQ(layout.lines.size(), 2u);
  // The paragraph break adds a line but no glyph.
  EXPECT_EQ(layout.glyphs.size(), 4u);
}

}  // namespace
}  // namespace kelv::test
