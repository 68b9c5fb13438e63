// Dissolve and mosaic: which blocks show the end frame follows the C runtime generator's
// sequence after srand(1), one number per block whether copied or not, computed here
// from the generator's formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/transitions/transition_driver.h"
#include "win32/crt.h"

namespace kelv::test {
namespace {

struct Block {
  int32_t left, top, right, bottom;
};

// The start frame with the chosen blocks (clipped to the frame) from the end frame.
FramePixels Expected(FrameSet& frames, const std::vector<Block>& blocks, float progress,
                     size_t& draws) {
  FramePixels want = frames.Read(frames.start());
  const FramePixels end = frames.Read(frames.end());
  ReferenceRand rand(1);
  draws = 0;
  for (const Block& b : blocks) {
    const int r = rand.Next();
    ++draws;
    if (!(progress >= r * (1.0 / 32767))) continue;
    for (int32_t y = std::max(b.top, 0); y < std::min(b.bottom, want.height); ++y) {
      for (int32_t x = std::max(b.left, 0); x < std::min(b.right, want.width); ++x) {
        want.at(x, y) = end.at(x, y);
      }
    }
  }
  return want;
}

// The value the generator gives after `draws` numbers from seed 1.
int NextAfter(size_t draws) {
  ReferenceRand rand(1);
  for (size_t i = 0; i < draws; ++i) rand.Next();
  return rand.Next();
}

// Dissolve blocks of bw x bh, row by row from frame row 0, left to right.
std::vector<Block> DissolveBlocks(int32_t width, int32_t height, int32_t bw, int32_t bh) {
  std::vector<Block> blocks;
  for (int32_t top = 0; top < height; top += bh) {
    for (int32_t left = 0; left < width; left += bw) {
      blocks.push_back({left, top, left + bw, top + bh});
    }
  }
  return blocks;
}

struct DissolveCase {
  const char* name;
  int32_t width, height;
  int32_t blockWidth, blockHeight;
  float scale;
  int32_t scaledWidth, scaledHeight;  // the blocks the scale makes
  float progress;
};

const DissolveCase kDissolveCases[] = {
    // 4 columns and rows; the last ones are 10 pixels inside the frame.
    {"Blocks30On100", 100, 100, 30, 30, 1.0f, 30, 30, 0.5f},
    {"ScaledBelowOnePixel", 9, 7, 3, 2, 0.2f, 1, 1, 0.3f},
    {"ScaledUp", 41, 30, 4, 3, 2.5f, 10, 7, 0.6f},
    {"WiderThanTheFrame", 20, 12, 4000, 5, 1.0f, 4000, 5, 0.7f},
    {"ProgressOne", 23, 17, 4, 4, 1.0f, 4, 4, 1.0f},
};

class DissolveOrder : public testing::TestWithParam<DissolveCase> {};

TEST_P(DissolveOrder, BlocksFollowTheGeneratorFromSeedOne) {
  const DissolveCase& c = GetParam();
  TransitionObject dissolve(kDissolve);
  ASSERT_TRUE(dissolve);
  ASSERT_EQ(
      dissolve.Set({IntegerRecord(c.blockWidth, 1, 4000), IntegerRecord(c.blockHeight, 1, 4000)}),
      S_OK);
  FrameSet frames(TestPicture(c.width, c.height, 1), TestPicture(c.width, c.height, 2));
  crt::srand(12345);  // whatever came before, the transition reseeds
  ASSERT_EQ(dissolve.Run(frames, c.progress, c.scale), S_OK);
  const int afterwards = crt::rand();
  size_t draws = 0;
  const FramePixels want = Expected(
      frames, DissolveBlocks(c.width, c.height, c.scaledWidth, c.scaledHeight), c.progress, draws);
  EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), want));
  EXPECT_EQ(afterwards, NextAfter(draws)) << "one number per block";
}

INSTANTIATE_TEST_SUITE_P(Dissolve, DissolveOrder, testing::ValuesIn(kDissolveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DissolveOrder, SameOrderEveryFrameSoBlocksStay) {
  TransitionObject dissolve(kDissolve);
  ASSERT_TRUE(dissolve);
  ASSERT_EQ(dissolve.Set({IntegerRecord(3, 1, 4000), IntegerRecord(3, 1, 4000)}), S_OK);
  const host::Image start = TestPicture(30, 30, 1), end = TestPicture(30, 30, 2);
  FramePixels before;
  for (float p : {0.2f, 0.5f, 0.8f}) {
    FrameSet frames(start, end);
    ASSERT_EQ(dissolve.Run(frames, p), S_OK);
    const FramePixels now = frames.Read(frames.destination());
    const FramePixels endPixels = frames.Read(frames.end());
    if (!before.pixels.empty()) {
      for (size_t i = 0; i < now.pixels.size(); ++i) {
        if (before.pixels[i] == endPixels.pixels[i]) {
          ASSERT_EQ(now.pixels[i], endPixels.pixels[i]) << "pixel " << i << " at " << p;
        }
      }
    }
    before = now;
  }
}

TEST(DissolveOrder, AtProgressZeroABlockWhoseNumberIsZeroIsCopied) {
  // Where in the sequence the first 0 comes, found from the formula.
  ReferenceRand rand(1);
  int32_t first = -1;
  for (int32_t i = 0; i < 2000000 && first < 0; ++i) {
    if (rand.Next() == 0) first = i;
  }
  ASSERT_GE(first, 0);
  const int32_t width = first + 3;
  TransitionObject dissolve(kDissolve);
  ASSERT_TRUE(dissolve);
  ASSERT_EQ(dissolve.Set({IntegerRecord(1, 1, 4000), IntegerRecord(1, 1, 4000)}), S_OK);
  FrameSet frames(TestPicture(width, 1, 1), TestPicture(width, 1, 2));
  ASSERT_EQ(dissolve.Run(frames, 0.0f), S_OK);
  const FramePixels got = frames.Read(frames.destination());
  const FramePixels start = frames.Read(frames.start());
  const FramePixels end = frames.Read(frames.end());
  EXPECT_EQ(got.at(first, 0), end.at(first, 0));
  EXPECT_EQ(got.at(first + 1, 0), start.at(first + 1, 0));
  EXPECT_EQ(got.at(0, 0), start.at(0, 0));
}

// Mosaic tiles: edges (j * W) / cols and (i * H) / rows.
std::vector<Block> MosaicTiles(int32_t width, int32_t height, int32_t cols, int32_t rows) {
  std::vector<Block> tiles;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      tiles.push_back(
          {j * width / cols, i * height / rows, (j + 1) * width / cols, (i + 1) * height / rows});
    }
  }
  return tiles;
}

struct MosaicCase {
  const char* name;
  int32_t width, height, cols, rows;
  float progress;
};

const MosaicCase kMosaicCases[] = {
    {"TwoByTwoOnFiveByFive", 5, 5, 2, 2, 0.5f},
    {"SevenByThree", 50, 20, 7, 3, 0.4f},
    // More tiles than pixels: empty tiles still draw their numbers.
    {"EmptyTiles", 10, 6, 40, 9, 0.5f},
    {"ProgressOne", 33, 21, 10, 10, 1.0f},
};

class MosaicOrder : public testing::TestWithParam<MosaicCase> {};

TEST_P(MosaicOrder, TilesFollowTheGeneratorFromSeedOne) {
  const MosaicCase& c = GetParam();
  TransitionObject mosaic(kMosaic);
  ASSERT_TRUE(mosaic);
  ASSERT_EQ(mosaic.Set({IntegerRecord(c.cols, 1, 4000), IntegerRecord(c.rows, 1, 4000)}), S_OK);
  FrameSet frames(TestPicture(c.width, c.height, 3), TestPicture(c.width, c.height, 4));
  crt::srand(777);
  // The scale does not change a mosaic.
  ASSERT_EQ(mosaic.Run(frames, c.progress, 3.0f), S_OK);
  const int afterwards = crt::rand();
  size_t draws = 0;
  const FramePixels want =
      Expected(frames, MosaicTiles(c.width, c.height, c.cols, c.rows), c.progress, draws);
  EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), want));
  EXPECT_EQ(afterwards, NextAfter(draws));
}

INSTANTIATE_TEST_SUITE_P(Mosaic, MosaicOrder, testing::ValuesIn(kMosaicCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::test
