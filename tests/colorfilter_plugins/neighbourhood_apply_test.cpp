// The neighbourhood filters through their interface: border requests, pixels worked by
// hand, the blur's progress and cancellation, and the zero-distance guard.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

// The canvas must be filled before Apply runs. Tests that need an odd pixel call this first and
// then overwrite single pixels, since it replaces the whole canvas.
void Fill(FakeCanvas& canvas, Pixel64 pixel) {
  for (int32_t y = 0; y < canvas.height(); ++y) {
    for (int32_t x = 0; x < canvas.width(); ++x) canvas.at(x, y) = pixel;
  }
}

// The relief is the difference between a pixel and its right neighbour, centred on 32767. On a
// flat canvas that difference is 0, so the fill colour must not show in the result.
TEST(EmbossApply, FlatAreaIsMidGrey) {
  Filter filter(kEmboss);
  FakeCanvas canvas(10, 10, kPaintColorQueries);
  Fill(canvas, Pixel64{1234, 5678, 9012, 65535});
  TestRegion region(2, 2, 6, 5, 65535);
  // The region's alpha holds the coverage on entry and the result on return, so the reduced
  // coverage has to be set before Apply. Local (1, 1) is canvas pixel (3, 3).
  region.local(1, 1).alpha = 20000;
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  EXPECT_EQ(region.local(0, 0), (Pixel64{32767, 32767, 32767, 65535}));
  // Blend 65535: ((20000 * 65535) >> 16) + 0 = 19999.
  EXPECT_EQ(region.local(1, 1), (Pixel64{32767, 32767, 32767, 19999}));
}

// The region spans x 2 to 3, so working out canvas pixel (3, 2) needs column 4, which lies outside
// it. If that column were cut off or repeated, the 600 - 350 result would change.
TEST(EmbossApply, ReadsTheRightNeighbourBeyondTheRegion) {
  Filter filter(kEmboss);
  FakeCanvas canvas(10, 10, kPaintColorQueries);
  Fill(canvas, Pixel64{0, 0, 0, 65535});
  // Grayscale relief uses the plain sum of the channels, not their mean: 100 + 200 + 300 = 600
  // here, and 300 + 0 + 50 = 350 for the pixel to the right.
  canvas.at(3, 2) = Pixel64{100, 200, 300, 65535};
  canvas.at(4, 2) = Pixel64{300, 0, 50, 65535};  // right of the region
  TestRegion region(2, 2, 4, 3, 65535);
  // Grayscale by default: (600 - 0) and (0 - 600) around 32767 at (2, 2) ... (3, 2).
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  EXPECT_EQ(region.local(0, 0), (Pixel64{32167, 32167, 32167, 65535}));  // 0 - 600
  EXPECT_EQ(region.local(1, 0), (Pixel64{33017, 33017, 33017, 65535}));  // 600 - 350
  // Per channel, strength 2.5, half blend.
  ASSERT_EQ(filter.Set({RealRecord(2.5, 100.0, 10000.0), IntegerRecord(32768, 0, 65535),
                        IntegerRecord(0, 0, 1)}),
            S_OK);
  TestRegion again(3, 2, 4, 3, 65535);
  EXPECT_EQ(filter.Apply(canvas, again), S_OK);
  // Blue is 32767 + 2.5 * (100 - 300) = 32267, green 32767 + 2.5 * (200 - 0) = 33267 and red 32767
  // + 2.5 * (300 - 50) = 33392. Alpha is (65535 * 32768) >> 16 = 32767, plus 1 at this coverage.
  EXPECT_EQ(again.local(0, 0), (Pixel64{32267, 33267, 33392, 32768}));
}

// A NaN strength reaches the kernel, which holds every relief to 0.
TEST(EmbossApply, NaNStrengthGivesBlackRelief) {
  Filter filter(kEmboss);
  FakeCanvas canvas(10, 10, kPaintColorQueries);
  Fill(canvas, Pixel64{1234, 5678, 9012, 65535});
  ASSERT_EQ(filter.Set({RealRecord(std::nan(""), 100.0, 10000.0), IntegerRecord(65535, 0, 65535),
                        IntegerRecord(1, 0, 1)}),
            S_OK);
  TestRegion region(2, 2, 6, 5, 65535);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  // With any finite strength this flat canvas would give 32767, so 0 can only come from the NaN.
  // Alpha still follows the blend and the coverage.
  EXPECT_EQ(region.local(0, 0), (Pixel64{0, 0, 0, 65535}));
}

// Radius 5 at scale 1: weights 39, 255, 39 (sum 333), border 4. An opaque black bitmap
// with one red pixel, read by the blur as 8-bit 255.
struct BrightPixelScene {
  // The region is 5 by 5 and the red pixel at canvas (9, 9) is its centre, local (2, 2). A border
  // of 4 reaches from 3 to 16, which stays inside the 20 by 20 canvas, so no edge handling enters
  // the numbers.
  BrightPixelScene() : canvas(20, 20, kPaintColorQueries), region(7, 7, 12, 12, 65535) {
    Fill(canvas, Pixel64{0, 0, 0, 65535});
    canvas.at(9, 9) = Pixel64{0, 0, 65535, 65535};
  }
  FakeCanvas canvas;
  TestRegion region;
};

// The first pass runs along the rows and cuts its result to 8 bits: 255 * 255 / 333 = 195 at the
// centre and 255 * 39 / 333 = 29 beside it. The second pass runs down the columns and widens by
// 257. The differing values left of the centre (5707) and below it (5869) pin this order, because
// swapping the passes would swap them.
TEST(GaussianBlurApply, BrightPixelWorkedByHand) {
  Filter filter(kGaussianBlur);
  BrightPixelScene scene;
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  TestRegion& r = scene.region;
  EXPECT_EQ(r.local(2, 2), (Pixel64{0, 0, 38376, 65535}));  // 255 * 195 * 257 / 333
  EXPECT_EQ(r.local(1, 2), (Pixel64{0, 0, 5707, 65535}));   // 255 * 29 * 257 / 333
  EXPECT_EQ(r.local(2, 3), (Pixel64{0, 0, 5869, 65535}));   // 39 * 195 * 257 / 333
  EXPECT_EQ(r.local(3, 3), (Pixel64{0, 0, 872, 65535}));    // 39 * 29 * 257 / 333
  // Two pixels from the centre nothing arrives: the three weights reach one pixel each way,
  // although the border is 4.
  EXPECT_EQ(r.local(0, 2), (Pixel64{0, 0, 0, 65535}));
  EXPECT_EQ(scene.canvas.handedBack.at(0).code, 1000);
  EXPECT_TRUE(r.GuardsIntact());
}

// Each pass fills one half of the scale. A report carries the index of its row, so the first is 0,
// the second pass starts at 0.5 and the last is (4 / 5 + 1) * 0.5 = 0.9; 1.0 is not reported.
TEST(GaussianBlurApply, ReportsProgressAfterEveryRowOfBothPasses) {
  Filter filter(kGaussianBlur);
  BrightPixelScene scene;
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  const std::vector<float>& p = scene.canvas.progress;
  // 5 + 8 working rows, then 5 region rows.
  ASSERT_EQ(p.size(), 13u + 5u);
  for (size_t row = 0; row < 13; ++row) {
    EXPECT_FLOAT_EQ(p[row], static_cast<float>(row) / 13.0f * 0.5f) << row;
  }
  for (size_t y = 0; y < 5; ++y) {
    EXPECT_FLOAT_EQ(p[13 + y], (static_cast<float>(y) / 5.0f + 1.0f) * 0.5f) << y;
  }
}

TEST(GaussianBlurApply, NegativeProgressCancelsWithoutHandBack) {
  // These are the first report, one within the first pass, the first of the second pass and the
  // very last. Even a cancellation after the final row must keep the result from being handed
  // back.
  for (size_t cancelAt : {0u, 6u, 13u, 17u}) {
    Filter filter(kGaussianBlur);
    BrightPixelScene scene;
    size_t calls = 0;
    scene.canvas.onProgress = [&](float) {
      return calls++ == cancelAt ? static_cast<HRESULT>(0x80004004) : S_OK;
    };
    EXPECT_EQ(filter.Apply(scene.canvas, scene.region), static_cast<HRESULT>(0x80004004))
        << cancelAt;
    EXPECT_TRUE(scene.canvas.handedBack.empty()) << cancelAt;
    // The canvas also records the report that was refused, hence the + 1. A larger count would
    // mean that the blur went on after the failure, whose code Apply has to return unchanged.
    EXPECT_EQ(scene.canvas.progress.size(), cancelAt + 1);
  }
}

TEST(SmudgeApply, BlursWithoutProgress) {
  Filter filter(kSmudge);
  // Smudge starts at 50, so it is set to 5 here to match the setting that the gaussian blur has
  // from the start.
  ASSERT_EQ(filter.Set({IntegerRecord(5, 1, 100)}), S_OK);
  BrightPixelScene scene;
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  EXPECT_TRUE(scene.canvas.progress.empty());
  // The same blur as the gaussian blur at the same setting.
  EXPECT_EQ(scene.region.local(2, 2), (Pixel64{0, 0, 38376, 65535}));
}

TEST(BlurApply, ScaleMultipliesTheDistance) {
  Filter filter(kGaussianBlur);
  BrightPixelScene scene;
  scene.region.region.scale = 2.0;  // d = 1.9, border 5
  EXPECT_EQ(filter.Apply(scene.canvas, scene.region), S_OK);
  ASSERT_FALSE(scene.canvas.requests.empty());
  // Doubling the scale widens the border from 4 to 5, not to 8. The request runs from 2 to 17 and
  // so is not limited by the canvas edges.
  EXPECT_EQ(scene.canvas.requests[0].left, 7 - 5);
  EXPECT_EQ(scene.canvas.requests[0].bottom, 12 + 5);
}

TEST(BlurApply, ZeroDistanceKeepsTheSourceExpanded) {
  // A NaN scale has to end in the same zero-distance path as 0.0.
  for (double scale : {0.0, std::nan("")}) {
    Filter filter(kGaussianBlur);
    FakeCanvas canvas(12, 12, kPaintColorQueries);
    canvas.FillPattern(PatternAlpha::kFourSteps);
    TestRegion region(3, 4, 9, 8, 65535);
    region.region.scale = scale;
    EXPECT_EQ(filter.Apply(canvas, region), S_OK) << scale;
    for (int32_t y = 0; y < region.height(); ++y) {
      for (int32_t x = 0; x < region.width(); ++x) {
        const Pixel64 s = canvas.Source(3 + x, 4 + y);
        // The blur works on 8-bit channels even when it has nothing to blur, so the low byte is
        // lost: 0x1234 becomes 0x12 * 257 = 0x1212, while 65535 stays 65535.
        auto expand = [](uint16_t c) { return static_cast<uint16_t>((c >> 8) * 257); };
        ASSERT_EQ(region.local(x, y),
                  (Pixel64{expand(s.blue), expand(s.green), expand(s.red), expand(s.alpha)}))
            << scale << " at " << x << "," << y;
      }
    }
  }
}

TEST(BlurApply, TransparentNeighbourhoodGivesZero) {
  Filter filter(kSmudge);
  FakeCanvas canvas(30, 30, kPaintColorQueries);
  // The colour is strong but has no alpha. It must not leak into the result, and the missing alpha
  // must not upset the arithmetic; the full coverage is overwritten with 0 too.
  Fill(canvas, Pixel64{40000, 40000, 40000, 0});
  TestRegion region(10, 10, 13, 12, 65535);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  for (size_t i = 0; i < region.count(); ++i) EXPECT_EQ(region.pixels()[i], (Pixel64{0, 0, 0, 0}));
}

TEST(SharpenApply, FlatAreaGivesTheValueOrOneLessEvenOutsideTheSelection) {
  Filter filter(kSharpen);
  FakeCanvas canvas(8, 8, kPaintColorQueries);
  Fill(canvas, Pixel64{1000, 30000, 65535, 123});
  // Coverage 0 shows that sharpening computes colour for unselected pixels as well. The source
  // alpha of 123 must not reach the region.
  TestRegion region(2, 2, 5, 4, 0);
  EXPECT_EQ(filter.Apply(canvas, region), S_OK);
  for (size_t i = 0; i < region.count(); ++i) {
    const Pixel64 p = region.pixels()[i];
    EXPECT_TRUE(p.blue == 1000 || p.blue == 999) << p;
    EXPECT_TRUE(p.green == 30000 || p.green == 29999) << p;
    EXPECT_TRUE(p.red == 65535 || p.red == 65534) << p;
    EXPECT_EQ(p.alpha, 0);  // not written
  }
  EXPECT_EQ(canvas.handedBack.at(0).code, 1003);
}

TEST(DilateErodeApply, BrightPixelSpreadsToItsFourNeighbours) {
  Filter dilate(kDilate);
  FakeCanvas canvas(9, 9, kPaintColorQueries);
  Fill(canvas, Pixel64{10, 10, 10, 65535});
  canvas.at(4, 4) = Pixel64{900, 800, 700, 65535};
  TestRegion region(3, 3, 6, 6, 65535);
  EXPECT_EQ(dilate.Apply(canvas, region), S_OK);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      // The red, green and blue peak sits at local (1, 1), so its row and column form a plus of
      // five pixels. The four corners touch it only diagonally and keep 10.
      const bool cross = x == 1 || y == 1;
      const Pixel64 expected = cross ? Pixel64{900, 800, 700, 65535} : Pixel64{10, 10, 10, 65535};
      EXPECT_EQ(region.local(x, y), expected) << x << "," << y;
    }
  }
  Filter erode(kErode);
  TestRegion eroded(3, 3, 6, 6, 65535);
  EXPECT_EQ(erode.Apply(canvas, eroded), S_OK);
  // The same canvas serves both filters, so dilating must leave it unchanged. Eroding takes the
  // lowest value around each pixel, and even the bright pixel has neighbours of 10.
  for (size_t i = 0; i < eroded.count(); ++i) {
    EXPECT_EQ(eroded.pixels()[i], (Pixel64{10, 10, 10, 65535})) << i;
  }
}

}  // namespace
}  // namespace kelv::test
