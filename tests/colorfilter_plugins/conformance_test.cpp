// Every filter of this family through the class factory: result codes, hand-back, what
// happens to pixels outside the selection, empty regions and failing hosts.
#include <gtest/gtest.h>

#include "tests/colorfilter_plugins/filter_driver.h"

namespace kelv::test {
namespace {

// What a filter leaves in a pixel with coverage 0, given the bitmap's pixel there.
enum class OutsideRule {
  kUntouched,       // the buffer's entry value
  kSource,          // the bitmap's pixel, all four channels
  kSourceColour,    // the bitmap's colour channels, alpha stays 0
  kSource8Bit,      // the bitmap's pixel read as 8 bits and expanded by 257
  kAlphaStaysZero,  // the colour is computed; the coverage stays 0
  kPaintColour,     // the paint colour's channels, alpha stays 0
};

struct FilterCase {
  const char* name;
  uint8_t xx;
  int32_t code;  // -7: the region's preset code is kept
  OutsideRule outside;
  bool strictRead;        // a failing GetPixels returns E_FAIL without a hand-back
  bool returnsPutStatus;  // Apply returns what PutPixels returned
  int32_t border;         // of the first source request; -1: no request
  int32_t format;         // of the source requests
  int requestCount;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FilterCase& test, std::ostream* out) {
  *out << test.name;
}

const FilterCase kCases[] = {
    {"SolidColor", kSolidColor, 1002, OutsideRule::kPaintColour, false, false, -1, 1, 0},
    {"Sharpen", kSharpen, 1003, OutsideRule::kAlphaStaysZero, false, false, 1, 1, 1},
    {"Smudge", kSmudge, 1000, OutsideRule::kSource8Bit, false, false, 13, 0, 2},
    {"GaussianBlur", kGaussianBlur, 1000, OutsideRule::kSource8Bit, false, false, 4, 0, 2},
    {"Emboss", kEmboss, 1003, OutsideRule::kUntouched, false, false, 1, 1, 1},
    {"Colorize", kColorize, 1003, OutsideRule::kAlphaStaysZero, false, false, 0, 1, 1},
    {"BrightnessContrast", kBrightnessContrast, 1003, OutsideRule::kUntouched, false, false, 0, 1,
     1},
    {"Grayscale", kGrayscale, 1003, OutsideRule::kUntouched, false, false, 0, 1, 1},
    {"Gamma", kGamma, 1003, OutsideRule::kUntouched, false, false, 0, 1, 1},
    {"Dilate", kDilate, 1003, OutsideRule::kUntouched, false, false, 1, 1, 1},
    {"Erode", kErode, 1003, OutsideRule::kUntouched, false, false, 1, 1, 1},
    {"Fade", kFade, 1000, OutsideRule::kSource, true, true, 0, 1, 1},
    {"Invert", kInvert, 1001, OutsideRule::kSourceColour, true, true, 0, 1, 1},
    {"RandomNoise", kNoise, -7, OutsideRule::kUntouched, false, false, -1, 1, 0},
};

class ColorFilterConformance : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ColorFilterConformance, HandsBackTheRegionOnceWithItsCode) {
  const FilterCase& test = GetParam();
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(40, 30, kPaintColorQueries);
  canvas.FillPattern(PatternAlpha::kFourSteps);
  canvas.color = Pixel64{100, 200, 300, 65535};
  TestRegion region(5, 6, 17, 13);
  ASSERT_EQ(filter.Apply(canvas, region), S_OK);
  ASSERT_EQ(canvas.handedBack.size(), 1u);
  EXPECT_EQ(canvas.handedBack[0].region, &region.region);
  EXPECT_EQ(canvas.handedBack[0].code, test.code);
  EXPECT_EQ(region.region.resultCode, test.code);
  EXPECT_EQ(canvas.calls.back(), "PutPixels");
  EXPECT_TRUE(region.GuardsIntact());
  // The source requests: the region grown by the filter's border.
  ASSERT_EQ(canvas.requests.size(), static_cast<size_t>(test.requestCount));
  if (test.requestCount > 0) {
    const PixelRequest& first = canvas.requests[0];
    EXPECT_EQ(first.left, 5 - test.border);
    EXPECT_EQ(first.top, 6 - test.border);
    EXPECT_EQ(first.right, 17 + test.border);
    EXPECT_EQ(first.bottom, 13 + test.border);
    for (const auto& request : canvas.requests) EXPECT_EQ(request.format, test.format);
  }
  if (test.requestCount == 2) {
    // The blurs read the region's own rectangle again for the pixels outside the selection.
    const PixelRequest& second = canvas.requests[1];
    EXPECT_EQ(second.left, 5);
    EXPECT_EQ(second.top, 6);
    EXPECT_EQ(second.right, 17);
    EXPECT_EQ(second.bottom, 13);
  }
}

TEST_P(ColorFilterConformance, PixelsOutsideTheSelectionFollowTheFiltersRule) {
  const FilterCase& test = GetParam();
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(30, 30, kPaintColorQueries);
  canvas.FillPattern(PatternAlpha::kFourSteps);
  canvas.color = Pixel64{100, 200, 300, 65535};
  TestRegion region(8, 8, 20, 18);
  // A checkerboard of coverage 0 and partial coverage.
  for (int32_t y = 0; y < region.height(); ++y) {
    for (int32_t x = 0; x < region.width(); ++x) {
      region.local(x, y).alpha = (x + y) % 2 ? 0 : 40000;
    }
  }
  ASSERT_EQ(filter.Apply(canvas, region), S_OK);
  for (int32_t y = 0; y < region.height(); ++y) {
    for (int32_t x = 0; x < region.width(); ++x) {
      if ((x + y) % 2 == 0) continue;
      const Pixel64 s = canvas.Source(8 + x, 8 + y);
      const Pixel64 p = region.local(x, y);
      switch (test.outside) {
        case OutsideRule::kUntouched:
          ASSERT_EQ(p, TestRegion::Entry(0)) << x << "," << y;
          break;
        case OutsideRule::kSource:
          ASSERT_EQ(p, s) << x << "," << y;
          break;
        case OutsideRule::kSourceColour:
          ASSERT_EQ(p, (Pixel64{s.blue, s.green, s.red, 0})) << x << "," << y;
          break;
        case OutsideRule::kSource8Bit: {
          auto expand = [](uint16_t c) { return static_cast<uint16_t>((c >> 8) * 257); };
          ASSERT_EQ(p, (Pixel64{expand(s.blue), expand(s.green), expand(s.red), expand(s.alpha)}))
              << x << "," << y;
          break;
        }
        case OutsideRule::kAlphaStaysZero:
          ASSERT_EQ(p.alpha, 0) << x << "," << y;
          ASSERT_FALSE(p == TestRegion::Entry(0)) << x << "," << y;
          break;
        case OutsideRule::kPaintColour:
          ASSERT_EQ(p, (Pixel64{100, 200, 300, 0})) << x << "," << y;
          break;
      }
    }
  }
  EXPECT_TRUE(region.GuardsIntact());
}

TEST_P(ColorFilterConformance, EmptyRegionsAreHandedBackWithoutTouchingMemory) {
  const FilterCase& test = GetParam();
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(10, 10, kPaintColorQueries);
  canvas.FillPattern(PatternAlpha::kFourSteps);
  canvas.color = Pixel64{1, 2, 3, 65535};
  struct Rect {
    int32_t left, top, right, bottom;
  } rects[] = {{3, 3, 3, 8}, {2, 5, 9, 5}, {0, 0, 0, 0}, {7, 7, 2, 2}};
  for (const Rect& r : rects) {
    TestRegion region(r.left, r.top, r.right, r.bottom);
    canvas.handedBack.clear();
    EXPECT_EQ(filter.Apply(canvas, region), S_OK);
    ASSERT_EQ(canvas.handedBack.size(), 1u);
    EXPECT_EQ(canvas.handedBack[0].code, test.code);
    EXPECT_TRUE(region.GuardsIntact());
  }
}

TEST_P(ColorFilterConformance, FailingGetPixelsIsTestedOnlyWhereDocumented) {
  const FilterCase& test = GetParam();
  if (test.xx == kNoise) GTEST_SKIP() << "reads no source pixels";
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(20, 20, kPaintColorQueries);
  canvas.FillPattern(PatternAlpha::kFourSteps);
  canvas.color = Pixel64{1, 2, 3, 32768};  // the solid color filter reads only for such paint
  canvas.getPixelsResult = E_FAIL;
  TestRegion region(2, 2, 9, 9);
  const HRESULT hr = filter.Apply(canvas, region);
  if (test.strictRead) {
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(canvas.handedBack.empty());
  } else {
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(canvas.handedBack.size(), 1u);
  }
}

TEST_P(ColorFilterConformance, ReturnsTheHandBackStatusOnlyWhereDocumented) {
  const FilterCase& test = GetParam();
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(20, 20, kPaintColorQueries);
  canvas.FillPattern(PatternAlpha::kFourSteps);
  canvas.putPixelsResult = static_cast<HRESULT>(0x80040123);
  TestRegion region(2, 2, 9, 9);
  const HRESULT hr = filter.Apply(canvas, region);
  EXPECT_EQ(hr, test.returnsPutStatus ? static_cast<HRESULT>(0x80040123) : S_OK);
  EXPECT_EQ(canvas.handedBack.size(), 1u);
}

TEST_P(ColorFilterConformance, RefusesMissingArguments) {
  const FilterCase& test = GetParam();
  Filter filter(test.xx);
  ASSERT_TRUE(filter);
  FakeCanvas canvas(4, 4, kPaintColorQueries);
  TestRegion region(0, 0, 2, 2);
  EXPECT_EQ(filter->Apply(nullptr, &region.region, 0), E_POINTER);
  EXPECT_EQ(filter->Apply(&canvas, nullptr, 0), E_POINTER);
  region.region.pixels = nullptr;
  EXPECT_EQ(filter->Apply(&canvas, &region.region, 0), E_POINTER);
  EXPECT_TRUE(canvas.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Family, ColorFilterConformance, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::test
