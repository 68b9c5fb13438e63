// The paint tool's flood fill: exact and tolerant fills, 4-connectivity across diagonal
// gaps, adaptive fills along gradients, the 70 x 70 blocks, seeds outside the picture,
// tolerances outside their range, cancelling, and the gesture around it.
#include "tools/paint_tool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/tools/tool_host.h"
#include "tests/tools/tool_objects.h"

namespace kelv::test {
namespace {

// Runs the paint tool's flood fill on small made-up pictures and compares the result as rows of
// text. Fill loads the picture into a fake canvas, passes seed, tolerance and mode as setting
// records, calls Draw and turns the composited blocks into '#' and '.'. Two colours are compared
// by the sum of their channel differences, and the fill spreads only through shared edges. The
// last test goes through the mouse calls instead, where the release decides whether the fill is
// committed.
constexpr Pixel64 kBlack = {0, 0, 0, 65535};
constexpr Pixel64 kWhite = {65535, 65535, 65535, 65535};

Pixel64 Grey(uint16_t v) {
  return Pixel64{v, v, v, 65535};
}

struct FillResult {
  HRESULT result = E_FAIL;
  std::vector<std::string> rows;  // '#' filled, '.' not, canvas row 0 first
  size_t regions = 0;
};

// Uses a new tool for each run. A caller passes reuse to set a progress hook beforehand or to look
// at the canvas afterwards; its regions are not cleared here, so it has to be a fresh canvas for
// the counts to be right.
FillResult Fill(int32_t width, int32_t height, const std::function<Pixel64(int, int)>& pixel,
                int32_t seedX, int32_t seedY, int32_t tolerance, bool adaptive,
                ToolCanvas* reuse = nullptr) {
  ToolObject tool(kPaintTool);
  EXPECT_TRUE(tool);
  ToolCanvas local;
  ToolCanvas& canvas = reuse ? *reuse : local;
  canvas.width = width;
  canvas.height = height;
  canvas.picture.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) canvas.picture[size_t(y) * width + x] = pixel(x, y);
  }
  std::vector<SettingValue> values = {
      IntegerRecord(Fixed(seedX), -4000, 4000, 0), IntegerRecord(Fixed(seedY), -4000, 4000, 0),
      IntegerRecord(tolerance, 0, 65535), IntegerRecord(adaptive ? 1 : 0, 0, 1, 0)};
  EXPECT_EQ(tool.Set(values), S_OK);
  FillResult out;
  out.result = tool->Draw(&canvas, 0);
  out.rows.assign(size_t(height), std::string(size_t(width), '.'));
  for (const ToolCanvas::Dab& region : canvas.regions) {
    const FilterRegion& r = region.record;
    // A block keeps its full size even when the picture is smaller, so it can reach past the right
    // and bottom edges, where its alpha has to be 0.
    EXPECT_EQ(r.right - r.left, 70);
    EXPECT_EQ(r.resultCode, 1002);
    for (int j = 0; j < 70; ++j) {
      for (int i = 0; i < 70; ++i) {
        if (region.pixels[size_t(j) * 70 + i].alpha == 0) continue;
        EXPECT_EQ(region.pixels[size_t(j) * 70 + i].alpha, 65535);
        const int x = r.left + i, y = r.top + j;
        EXPECT_TRUE(x < width && y < height) << x << "," << y;
        // EXPECT_TRUE only reports, so the test is repeated here to keep the index inside the
        // rows.
        if (x < width && y < height) out.rows[size_t(y)][size_t(x)] = '#';
      }
    }
  }
  out.regions = canvas.regions.size();
  return out;
}

// The tolerance itself still counts as a match, so distance 3 passes at 3. The black frame is 3 *
// 1000 = 3000 away from the seed and holds in both runs.
TEST(PaintFill, ToleranceZeroFillsExactlyTheSeedColour) {
  // A 6 x 4 picture: a black frame with two greys inside.
  auto pixel = [](int x, int y) {
    if (x == 0 || y == 0 || x == 5 || y == 3) return kBlack;
    return x < 3 ? Grey(1000) : Grey(1001);
  };
  const FillResult exact = Fill(6, 4, pixel, 1, 1, 0, false);
  EXPECT_EQ(exact.result, S_OK);
  EXPECT_EQ(exact.rows, (std::vector<std::string>{"......", ".##...", ".##...", "......"}));
  // Three channels differ by one each: distance 3.
  EXPECT_EQ(Fill(6, 4, pixel, 1, 1, 3, false).rows,
            (std::vector<std::string>{"......", ".####.", ".####.", "......"}));
}

// (1, 0) and (0, 1) meet only at a corner, so a fill that also stepped diagonally would cross the
// wall there.
TEST(PaintFill, DiagonalGapsDoNotLeak) {
  // A wall on the diagonal: the two halves touch only at corners.
  auto pixel = [](int x, int y) { return x == y ? kBlack : kWhite; };
  const FillResult r = Fill(8, 8, pixel, 7, 0, 0, false);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(r.rows[y][x] == '#', x > y) << x << "," << y;
  }
}

TEST(PaintFill, OneRegionPictureIsCoveredByWholeBlocks) {
  const FillResult r = Fill(
      150, 100, [](int, int) { return Grey(7); }, 75, 50, 0, false);
  EXPECT_EQ(r.result, S_OK);
  EXPECT_EQ(r.regions, 3u * 2u);  // ceil(150 / 70) x ceil(100 / 70)
  for (const std::string& row : r.rows) EXPECT_EQ(row, std::string(150, '#'));
}

// Neighbours are 300 apart. The normal fill compares with the seed, so x = 1 passes at 300 and x =
// 2 stops it at 600. The adaptive fill gets through because each single step stays under 400.
TEST(PaintFill, AdaptiveFollowsAGradientANormalFillStopsAt) {
  auto ramp = [](int x, int) { return Pixel64{uint16_t(x * 300), 0, 0, 65535}; };
  EXPECT_EQ(Fill(20, 1, ramp, 0, 0, 400, false).rows[0], "##..................");
  EXPECT_EQ(Fill(20, 1, ramp, 0, 0, 400, true).rows[0], std::string(20, '#'));
}

// The colours differ from pixel to pixel and the tolerance is 0, so the fill can cover the picture
// only if colour is ignored where alpha is 0.
TEST(PaintFill, TransparentPixelsAllCompareEqual) {
  auto pixel = [](int x, int y) { return Pixel64{uint16_t(x * 999), uint16_t(y * 77), 5, 0}; };
  EXPECT_EQ(Fill(5, 3, pixel, 2, 1, 0, false).rows, std::vector<std::string>(3, "#####"));
}

TEST(PaintFill, ToleranceOutsideItsRangeIsHeldToIt) {
  auto half = [](int x, int) { return x < 2 ? kBlack : Pixel64{0, 0, 65535, 65535}; };
  // 65535 apart: filled at the highest tolerance, so a larger record fills too.
  EXPECT_EQ(Fill(4, 1, half, 0, 0, 100000, false).rows[0], "####");
  // Held to 0, the seed colour still matches itself at distance 0; a limit of -5 would match
  // nothing.
  EXPECT_EQ(Fill(4, 1, half, 0, 0, -5, false).rows[0], "##..");
}

TEST(PaintFill, SeedsOutsideThePictureDrawNothing) {
  // Fixed(-1) is -8192, which division toward zero would turn into pixel 0, so the seed has to be
  // rounded down. Fixed(100000) is 1638408192 and still fits in 32 bits.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-100000, 100000}}) {
    ToolCanvas canvas;
    const FillResult r = Fill(
        4, 3, [](int, int) { return kWhite; }, x, y, 0, false, &canvas);
    EXPECT_EQ(r.result, S_OK);
    EXPECT_EQ(r.regions, 0u);
    EXPECT_TRUE(canvas.progress.empty());
  }
}

TEST(PaintFill, CancelStopsBeforeAnythingIsComposited) {
  ToolCanvas canvas;
  // The hook's failure code ends the fill and comes back as the result of Draw. No block has been
  // composited by the time the progress reaches 0.25, so the picture stays as it was.
  canvas.onProgress = [](float f) { return f >= 0.25f ? E_ABORT : S_OK; };
  const FillResult r = Fill(
      10, 10, [](int, int) { return kWhite; }, 0, 0, 0, false, &canvas);
  EXPECT_EQ(r.result, E_ABORT);
  EXPECT_EQ(r.regions, 0u);
}

TEST(PaintFill, ProgressRunsFromZeroToOneAndBlocksAreBracketed) {
  ToolCanvas canvas;
  Fill(
      100, 100, [](int, int) { return kWhite; }, 3, 3, 0, false, &canvas);
  ASSERT_FALSE(canvas.progress.empty());
  EXPECT_EQ(canvas.progress.front(), 0.0f);
  EXPECT_EQ(canvas.progress.back(), 1.0f);
  for (size_t i = 1; i < canvas.progress.size(); ++i) {
    EXPECT_GE(canvas.progress[i], 0.0f);
    EXPECT_LE(canvas.progress[i], 1.0f);
  }
  // The picture spans 2 x 2 = 4 blocks but there are two pairs, so a pair does not stand for one
  // block. Each 0 is followed by a 1, which is also the last state.
  EXPECT_EQ(canvas.canvasStates, (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST(PaintFill, EmptyCanvasAndFailingInfo) {
  ToolObject tool(kPaintTool);
  ASSERT_TRUE(tool);
  ToolCanvas canvas;
  canvas.width = 0;
  // An empty picture is a success with nothing to fill, while a failed info call is handed on as
  // the result.
  EXPECT_EQ(tool->Draw(&canvas, 0), S_OK);
  canvas.canvasInfoResult = E_FAIL;
  EXPECT_EQ(tool->Draw(&canvas, 0), E_FAIL);
}

TEST(PaintTool, ButtonUpCommitsOnlyInsideThePicture) {
  ToolObject tool(kPaintTool);
  ASSERT_TRUE(tool);
  tool.SetMode(kModeDraw);
  ToolCanvas canvas;
  FakeToolSite site;
  site.services = &canvas.services;
  canvas.width = 10;
  canvas.height = 10;
  canvas.picture.assign(100, kWhite);
  canvas.tool = tool.get();
  int32_t q[2] = {0, 0};
  // The columns run from 0 to 9, so x = 10 is the first one outside.
  int32_t outside[2] = {10, 3};
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, outside, q, 0), S_OK);
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, outside, q, 0), S_OK);
  EXPECT_TRUE(site.commits.empty());
  int32_t inside[2] = {2, 3};
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, inside, q, 0), S_OK);
  EXPECT_EQ(site.previews.back(), (std::vector<Segment>{{Fixed(2), Fixed(3), Fixed(2), Fixed(3)}}));
  ASSERT_EQ(tool->ButtonUp(&canvas, &site, inside, q, 0), S_OK);
  EXPECT_EQ(site.commits.size(), 1u);
  // The commit renders the fill through the canvas, and 10 x 10 pixels fit in one block.
  EXPECT_EQ(canvas.regions.size(), 1u);
  // A failing canvas: nothing is committed.
  canvas.canvasInfoResult = E_FAIL;
  ASSERT_EQ(tool->ButtonDown(&canvas, &site, inside, q, 0), S_OK);
  // The press still succeeds on the failing canvas; the release is where the error comes out,
  // before anything is committed.
  EXPECT_EQ(tool->ButtonUp(&canvas, &site, inside, q, 0), E_FAIL);
  EXPECT_EQ(site.commits.size(), 1u);
}

}  // namespace
}  // namespace kelv::test
