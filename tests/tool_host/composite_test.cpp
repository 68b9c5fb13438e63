// CompositeMask and CompositeRegion: the paint colour laid through a mask's alpha, times
// the paint's own alpha and the selection's coverage, against a plain straight-alpha
// reference; and where the mask's rows land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/canvas.h"

namespace kelv::host::toolhost {
namespace {

// "Colour over bottom with opacity o", straight alpha, in reals.
Pixel64 Over(const Pixel64& bottom, const Pixel64& colour, double o) {
  const double b = bottom.alpha / 65535.0;
  const double alpha = o + b * (1.0 - o);
  auto channel = [&](uint16_t c, uint16_t s) {
    return alpha == 0 ? s : static_cast<uint16_t>(std::lround((c * o + s * b * (1.0 - o)) / alpha));
  };
  return Pixel64{channel(colour.blue, bottom.blue), channel(colour.green, bottom.green),
                 channel(colour.red, bottom.red),
                 static_cast<uint16_t>(std::lround(alpha * 65535))};
}

TEST(CompositeTest, TheMaskTimesPaintAlphaTimesCoverageIsTheOpacity) {
  struct Case {
    uint16_t mask;
    uint16_t paintAlpha;
    uint8_t coverage;
    Pixel64 bottom;
  };
  const Case cases[] = {
      {65535, 65535, 255, {1000, 2000, 3000, 65535}},  // full: the paint colour itself
      {32768, 65535, 255, {1000, 2000, 3000, 65535}},
      {65535, 16384, 255, {65535, 0, 0, 65535}},
      {40000, 50000, 128, {500, 60000, 7000, 65535}},
      {65535, 65535, 255, {1000, 2000, 3000, 0}},  // over transparent: the paint
      {20000, 65535, 255, {9000, 9000, 9000, 20000}},
      {1, 1, 1, {9, 9, 9, 9}},  // rounds to no opacity at all: untouched
      {0, 65535, 255, {1, 2, 3, 4}},
  };
  const Pixel64 paint{12000, 34000, 56000, 0};
  for (const Case& c : cases) {
    Image image(1, 1, c.bottom);
    Selection selection(1, 1);
    selection.set(0, 0, c.coverage);
    Canvas canvas(image);
    canvas.SetSelection(&selection);
    CanvasColors colors;
    colors.paint = paint;
    colors.paint.alpha = c.paintAlpha;
    canvas.SetColors(colors);
    Pixel64 mask{7, 7, 7, c.mask};  // colour channels are not read
    FilterRegion region{0, 0, 1, 1, kPixelFormat64, &mask, 0, 0, 1, 1, 1.0, 1002};
    ASSERT_EQ(canvas.CompositeMask(&region), S_OK);
    const uint64_t opacity = uint64_t{c.mask} * c.paintAlpha / 65535 * (c.coverage * 257u) / 65535;
    const Pixel64 expected =
        opacity == 0 ? c.bottom : Over(c.bottom, colors.paint, opacity / 65535.0);
    const Pixel64& got = image.at(0, 0);
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.paintAlpha << " " << int(c.coverage));
    EXPECT_NEAR(got.blue, expected.blue, 1);
    EXPECT_NEAR(got.green, expected.green, 1);
    EXPECT_NEAR(got.red, expected.red, 1);
    EXPECT_NEAR(got.alpha, expected.alpha, 1);

    // CompositeRegion with code 1002 paints the same way.
    Image again(1, 1, c.bottom);
    Canvas other(again);
    other.SetSelection(&selection);
    other.SetColors(colors);
    FilterRegion paintRegion{0, 0, 1, 1, kPixelFormat64, &mask, 0, 0, 1, 1, 1.0, 1002};
    ASSERT_EQ(other.CompositeRegion(&paintRegion), S_OK);
    EXPECT_EQ(std::memcmp(&again.at(0, 0), &got, sizeof(Pixel64)), 0);
  }
}

TEST(CompositeTest, MaskRowsRunUpwardAndAreClippedToTheBitmap) {
  const Pixel64 white{65535, 65535, 65535, 65535};
  Image image(4, 3, white);
  Canvas canvas(image);
  // Three by three from canvas (-1, 1): two columns and two rows land inside. The mask's
  // first row is canvas row 1 (picture row 1), its second canvas row 2 (picture row 0).
  std::vector<Pixel64> mask(9, Pixel64{0, 0, 0, 0});
  mask[1].alpha = 65535;  // row 0, column 1: canvas (0, 1)
  mask[5].alpha = 65535;  // row 1, column 2: canvas (1, 2)
  mask[8].alpha = 65535;  // row 2: off the bitmap
  FilterRegion region{-1, 1, 2, 4, kPixelFormat64, mask.data(), 0, 0, 0, 0, 1.0, 1002};
  ASSERT_EQ(canvas.CompositeMask(&region), S_OK);
  const Pixel64 black{0, 0, 0, 65535};
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool painted = (x == 0 && y == 1) || (x == 1 && y == 0);
      EXPECT_EQ(std::memcmp(&image.at(x, y), painted ? &black : &white, sizeof(Pixel64)), 0)
          << x << "," << y;
    }
  }
  const RECT changed = canvas.changed();
  EXPECT_EQ(changed.left, 0);
  EXPECT_EQ(changed.top, 1);
  EXPECT_EQ(changed.right, 2);
  EXPECT_EQ(changed.bottom, 3);

  FilterRegion reversed{2, 0, 1, 1, kPixelFormat64, mask.data(), 0, 0, 0, 0, 1.0, 1002};
  EXPECT_EQ(canvas.CompositeMask(&reversed), E_INVALIDARG);
  FilterRegion noBuffer{0, 0, 1, 1, kPixelFormat64, nullptr, 0, 0, 0, 0, 1.0, 1002};
  EXPECT_EQ(canvas.CompositeMask(&noBuffer), E_INVALIDARG);
  FilterRegion wrongFormat{0, 0, 1, 1, kPixelFormat32, mask.data(), 0, 0, 0, 0, 1.0, 1002};
  EXPECT_EQ(canvas.CompositeMask(&wrongFormat), E_INVALIDARG);
  EXPECT_EQ(canvas.CompositeMask(nullptr), E_POINTER);
}

}  // namespace
}  // namespace kelv::host::toolhost
