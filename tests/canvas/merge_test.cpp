// How handed-back buffers are merged into the bitmap, code by code, pixel by pixel and
// through the canvas's hand-back operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/canvas.h"

namespace kelv::host {
namespace {

bool Same(const Pixel64& a, const Pixel64& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

std::string Text(const Pixel64& p) {
  return "{" + std::to_string(p.blue) + "," + std::to_string(p.green) + "," +
         std::to_string(p.red) + "," + std::to_string(p.alpha) + "}";
}

struct MergeCase {
  const char* what;
  int32_t code;
  Pixel64 bitmap;
  Pixel64 buffer;
  uint16_t coverage;
  Pixel64 expected;
};

const MergeCase kMergeCases[] = {
    // 1000: final pixels as they are, except outside the selection.
    {"final, full", 1000, {1, 2, 3, 4}, {10, 20, 30, 40}, 65535, {10, 20, 30, 40}},
    {"final, partial", 1000, {1, 2, 3, 4}, {10, 20, 30, 40}, 100, {10, 20, 30, 40}},
    {"final, outside", 1000, {1, 2, 3, 4}, {10, 20, 30, 40}, 0, {1, 2, 3, 4}},
    // 1001: the colour, with the bitmap's own alpha.
    {"keep alpha", 1001, {1, 2, 3, 4}, {10, 20, 30, 65535}, 65535, {10, 20, 30, 4}},
    {"keep alpha, outside", 1001, {1, 2, 3, 4}, {10, 20, 30, 65535}, 0, {1, 2, 3, 4}},
    // 1002: paint laid over the bitmap with the buffer's alpha.
    {"paint, opaque", 1002, {9, 9, 9, 9}, {100, 200, 300, 65535}, 65535, {100, 200, 300, 65535}},
    {"paint, none", 1002, {9, 9, 9, 9}, {100, 200, 300, 0}, 65535, {9, 9, 9, 9}},
    {"paint, half over white",
     1002,
     {65535, 65535, 65535, 65535},
     {0, 0, 0, 32768},
     65535,
     {32767, 32767, 32767, 65535}},
    {"paint, half over clear",
     1002,
     {500, 500, 500, 0},
     {100, 200, 300, 32768},
     65535,
     {100, 200, 300, 32768}},
    {"paint, outside", 1002, {9, 9, 9, 9}, {100, 200, 300, 65535}, 0, {9, 9, 9, 9}},
    // 1003: the filtered colour blended by the buffer's alpha; the alpha stays.
    {"filtered, full",
     1003,
     {0, 0, 0, 5000},
     {65535, 1234, 40000, 65535},
     65535,
     {65535, 1234, 40000, 5000}},
    {"filtered, half",
     1003,
     {0, 0, 0, 5000},
     {65535, 65535, 65535, 32768},
     32768,
     {32768, 32768, 32768, 5000}},
    {"filtered, outside", 1003, {0, 0, 0, 5000}, {65535, 65535, 65535, 65535}, 0, {0, 0, 0, 5000}},
    // 1004: paint composited over the source already; the union alpha comes back.
    {"paint over, opaque source",
     1004,
     {0, 0, 0, 65535},
     {32767, 32767, 32767, 32768},
     65535,
     {32767, 32767, 32767, 65535}},
    {"paint over, clear source",
     1004,
     {7, 7, 7, 0},
     {100, 200, 300, 32768},
     65535,
     {100, 200, 300, 32768}},
    {"paint over, half coverage",
     1004,
     {0, 0, 0, 65535},
     {65535, 65535, 65535, 32768},
     32768,
     {32768, 32768, 32768, 65535}},
    {"paint over, outside",
     1004,
     {0, 0, 0, 65535},
     {65535, 65535, 65535, 32768},
     0,
     {0, 0, 0, 65535}},
    // 1015: the shadow is laid over the bitmap whatever the coverage; the filter itself
    // gives it alpha 0 where the selection covers the pixel.
    {"shadow over clear",
     1015,
     {0, 0, 0, 0},
     {1000, 1000, 1000, 30000},
     0,
     {1000, 1000, 1000, 30000}},
    {"shadow over opaque",
     1015,
     {5, 6, 7, 65535},
     {1000, 1000, 1000, 30000},
     0,
     {460, 461, 462, 65535}},
    {"shadow hidden by the filter",
     1015,
     {5, 6, 7, 65535},
     {1000, 1000, 1000, 0},
     65535,
     {5, 6, 7, 65535}},
};

TEST(MergeTest, EachCodeGivesItsDocumentedPixel) {
  for (const MergeCase& c : kMergeCases) {
    Pixel64 out{0xBDBD, 0xBDBD, 0xBDBD, 0xBDBD};
    ASSERT_TRUE(MergePixel(c.code, c.bitmap, c.buffer, c.coverage, out)) << c.what;
    EXPECT_TRUE(Same(out, c.expected)) << c.what << ": " << Text(out) << " != " << Text(c.expected);
  }
}

TEST(MergeTest, UnknownCodesAreRefused) {
  Pixel64 out{1, 1, 1, 1};
  for (int32_t code : {0, 999, 1005, 1014, 1016, -1000}) {
    EXPECT_FALSE(MergePixel(code, Pixel64{}, Pixel64{}, 65535, out)) << code;
    EXPECT_FALSE(IsResultCode(code)) << code;
  }
  EXPECT_TRUE(Same(out, (Pixel64{1, 1, 1, 1})));
}

// Partial coverage of 1003 moves every channel monotonically from the bitmap to the
// buffer as the weight grows.
TEST(MergeTest, FilteredBlendIsMonotonicInTheWeight) {
  const Pixel64 s{1000, 60000, 30000, 40000};
  const Pixel64 target{60000, 1000, 30001, 0};
  Pixel64 previous = s;
  for (uint32_t w = 0; w <= 65535; w += 4369) {
    Pixel64 out;
    Pixel64 b = target;
    b.alpha = static_cast<uint16_t>(w);
    ASSERT_TRUE(MergePixel(1003, s, b, 65535, out));
    EXPECT_GE(out.blue, previous.blue);
    EXPECT_LE(out.green, previous.green);
    EXPECT_EQ(out.alpha, s.alpha);
    previous = out;
  }
  EXPECT_TRUE(Same(previous, (Pixel64{60000, 1000, 30001, 40000})));
}

TEST(MergeTest, PutPixelsMergesInsideTheBitmapAndSelectionOnly) {
  Image image(4, 3, Pixel64{100, 100, 100, 65535});
  Selection selection(4, 3);
  for (int32_t x = 0; x < 4; ++x) selection.set(x, 1, 255);  // only the middle row
  Canvas canvas(image);
  canvas.SetSelection(&selection);
  // A region from (-1, 0) to (5, 3): one column outside on each side.
  std::vector<Pixel64> buffer(6 * 3, Pixel64{7, 8, 9, 10});
  FilterRegion region{-1, 0, 5, 3, kPixelFormat64, buffer.data(), 0, 0, 4, 3, 1.0, 1000};
  ASSERT_EQ(canvas.PutPixels(&region, 1000), S_OK);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const Pixel64 expected = y == 1 ? Pixel64{7, 8, 9, 10} : Pixel64{100, 100, 100, 65535};
      EXPECT_TRUE(Same(image.at(x, y), expected)) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas.handBacks(), 1);
  EXPECT_EQ(canvas.lastCode(), 1000);
}

TEST(MergeTest, PutPixelsRejectsBadRecords) {
  Image image(2, 2, Pixel64{1, 1, 1, 1});
  Canvas canvas(image);
  Pixel64 pixel{9, 9, 9, 9};
  FilterRegion region{0, 0, 1, 1, kPixelFormat64, &pixel, 0, 0, 1, 1, 1.0, 1000};
  EXPECT_EQ(canvas.PutPixels(&region, 1234), E_INVALIDARG);
  region.format = kPixelFormat32;
  EXPECT_EQ(canvas.PutPixels(&region, 1000), E_INVALIDARG);
  region.format = kPixelFormat64;
  region.pixels = nullptr;
  EXPECT_EQ(canvas.PutPixels(&region, 1000), E_INVALIDARG);
  region.pixels = &pixel;
  region.right = -1;
  EXPECT_EQ(canvas.PutPixels(&region, 1000), E_INVALIDARG);
  EXPECT_EQ(canvas.PutPixels(nullptr, 1000), E_POINTER);
  EXPECT_EQ(canvas.handBacks(), 0);
  EXPECT_TRUE(Same(image.at(0, 0), (Pixel64{1, 1, 1, 1})));
}

TEST(MergeTest, ShadowRecordsMayLieAnywhere) {
  Image image(3, 3, Pixel64{0, 0, 0, 0});
  image.at(1, 1) = Pixel64{5, 5, 5, 65535};
  Canvas canvas(image);
  // The shadow's own rectangle, partly off the bitmap; coverage is not consulted. Its
  // first pixel has alpha 0, as the filter gives where the selection covers fully.
  std::vector<Pixel64> shadow(3 * 3, Pixel64{200, 200, 200, 20000});
  shadow[0].alpha = 0;
  FilterRegion record{1, 1, 4, 4, kPixelFormat64, shadow.data(), 0, 0, 0, 0, 1.0, 1015};
  Selection nothing(3, 3);
  canvas.SetSelection(&nothing);
  ASSERT_EQ(canvas.PutPixels(&record, 1015), S_OK);
  EXPECT_TRUE(Same(image.at(1, 1), (Pixel64{5, 5, 5, 65535})));
  // Canvas y counts from the bottom: canvas (2, 2) is picture (2, 0), canvas (0, 0)
  // picture (0, 2).
  EXPECT_TRUE(Same(image.at(2, 0), (Pixel64{200, 200, 200, 20000})));
  EXPECT_TRUE(Same(image.at(2, 2), (Pixel64{0, 0, 0, 0})));
  EXPECT_TRUE(Same(image.at(0, 2), (Pixel64{0, 0, 0, 0})));
}

TEST(MergeTest, CompositeMaskPaintsTheHostColourThroughTheAlpha) {
  Image image(3, 1, Pixel64{0, 0, 0, 65535});
  Selection selection(3, 1);
  selection.set(0, 0, 255);
  selection.set(1, 0, 255);
  Canvas canvas(image);
  canvas.SetSelection(&selection);
  CanvasColors colors;
  colors.paint = Pixel64{65535, 65535, 65535, 65535};
  canvas.SetColors(colors);
  // Colour channels of a mask are not read.
  Pixel64 mask[3] = {{1, 2, 3, 65535}, {1, 2, 3, 0}, {1, 2, 3, 65535}};
  FilterRegion region{0, 0, 3, 1, kPixelFormat64, mask, 0, 0, 3, 1, 1.0, 1002};
  ASSERT_EQ(canvas.CompositeMask(&region), S_OK);
  EXPECT_TRUE(Same(image.at(0, 0), colors.paint));
  EXPECT_TRUE(Same(image.at(1, 0), (Pixel64{0, 0, 0, 65535})));  // mask alpha 0
  EXPECT_TRUE(Same(image.at(2, 0), (Pixel64{0, 0, 0, 65535})));  // outside the selection

  // CompositeRegion with code 1002 does the same; with 1003 it merges like PutPixels.
  Image second(1, 1, Pixel64{0, 0, 0, 65535});
  Canvas other(second);
  other.SetColors(colors);
  Pixel64 one{1, 2, 3, 65535};
  FilterRegion paint{0, 0, 1, 1, kPixelFormat64, &one, 0, 0, 1, 1, 1.0, 1002};
  ASSERT_EQ(other.CompositeRegion(&paint), S_OK);
  EXPECT_TRUE(Same(second.at(0, 0), colors.paint));
  paint.resultCode = 1003;
  ASSERT_EQ(other.CompositeRegion(&paint), S_OK);
  EXPECT_TRUE(Same(second.at(0, 0), (Pixel64{1, 2, 3, 65535})));
  EXPECT_EQ(other.handBacks(), 2);
}

}  // namespace
}  // namespace kelv::host
