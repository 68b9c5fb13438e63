// The host canvas: pixel reads, colours, progress, paths and status texts, and the
// services part reached the way plug-ins reach it.
#include "host/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/host_interfaces.h"
#include "support/guarded_buffer.h"

namespace kelv::host {
namespace {

constexpr uint16_t kSentinel16 = 0xBDBD;
constexpr Pixel64 kSentinel{kSentinel16, kSentinel16, kSentinel16, kSentinel16};

bool Same(const Pixel64& a, const Pixel64& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Pixel (x, y) of the test image: every channel tells where it came from.
Pixel64 Source(int32_t x, int32_t y) {
  return Pixel64{static_cast<uint16_t>(x * 257), static_cast<uint16_t>(y * 257),
                 static_cast<uint16_t>((x + y) * 257), static_cast<uint16_t>(65535 - x * 257)};
}

Image TestImage(int32_t width, int32_t height) {
  Image image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.at(x, y) = Source(x, y);
  }
  return image;
}

TEST(CanvasTest, GetPixelsRepeatsEdgePixelsOutsideTheBitmap) {
  Image image = TestImage(4, 3);
  Canvas canvas(image);
  // A rectangle reaching past every side, with one guard pixel beyond its end.
  const int32_t left = -2, top = -1, right = 6, bottom = 5;
  const size_t count = (right - left) * (bottom - top);
  test::GuardedBuffer<Pixel64> buffer(count, 0, 1);
  PixelRequest request{left, top, right, bottom, kPixelFormat64, buffer.data()};
  ASSERT_EQ(canvas.GetPixels(&request), S_OK);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      // Canvas y counts upward from the picture's bottom row.
      const int32_t sx = std::clamp(x, 0, 3), sy = 2 - std::clamp(y, 0, 2);
      const Pixel64& got = buffer[(y - top) * (right - left) + (x - left)];
      EXPECT_TRUE(Same(got, Source(sx, sy))) << "at " << x << "," << y;
    }
  }
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(CanvasTest, GetPixelsInFormat0NarrowsTheChannels) {
  Image image(2, 1);
  image.at(0, 0) = Pixel64{65535, 257, 0, 32896};
  image.at(1, 0) = Pixel64{128, 383, 65407, 65535};
  Canvas canvas(image);
  test::GuardedBuffer<Pixel32> buffer(2, 0, 1);
  PixelRequest request{0, 0, 2, 1, kPixelFormat32, buffer.data()};
  ASSERT_EQ(canvas.GetPixels(&request), S_OK);
  const Pixel32 expected[2] = {{255, 1, 0, 128}, {0, 1, 255, 255}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::memcmp(&buffer[i], &expected[i], 4), 0) << i;
  }
  EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(CanvasTest, GetPixelsRejectsBadRequests) {
  Image image = TestImage(2, 2);
  Canvas canvas(image);
  Pixel64 one = kSentinel;
  struct Case {
    PixelRequest request;
    HRESULT expected;
  } cases[] = {
      {{1, 0, 0, 1, kPixelFormat64, &one}, E_INVALIDARG},  // reversed
      {{0, 0, 1, 1, kPixelFormat64, nullptr}, E_INVALIDARG},
      {{0, 0, 1, 1, 7, &one}, E_INVALIDARG},
      {{0, 0, 0, 5, kPixelFormat64, nullptr}, S_OK},  // empty: nothing to fill
  };
  for (Case& c : cases) EXPECT_EQ(canvas.GetPixels(&c.request), c.expected);
  EXPECT_EQ(canvas.GetPixels(nullptr), E_POINTER);
  EXPECT_TRUE(Same(one, kSentinel));

  Image empty;
  Canvas nothing(empty);
  PixelRequest request{0, 0, 1, 1, kPixelFormat64, &one};
  EXPECT_LT(nothing.GetPixels(&request), 0);
}

TEST(CanvasTest, ColoursAndPicking) {
  Image image(1, 1);
  Canvas canvas(image);
  CanvasColors colors;
  colors.paint = Pixel64{1, 2, 3, 4};
  colors.alternate = Pixel64{5, 6, 7, 8};
  colors.replace = Pixel64{9, 10, 11, 12};
  canvas.SetColors(colors);
  Pixel64 out = kSentinel;
  ASSERT_EQ(canvas.GetColor(&out), S_OK);
  EXPECT_TRUE(Same(out, colors.paint));
  ASSERT_EQ(canvas.GetAlternateColor(&out), S_OK);
  EXPECT_TRUE(Same(out, colors.alternate));
  ASSERT_EQ(canvas.GetReplaceColor(&out), S_OK);
  EXPECT_TRUE(Same(out, colors.replace));

  const Pixel64 picked{100, 200, 300, 400};
  struct Case {
    int32_t target;
    HRESULT expected;
    const Pixel64 CanvasColors::*field;
  } cases[] = {{0, S_OK, &CanvasColors::paint},
               {1, S_OK, &CanvasColors::alternate},
               {2, S_OK, &CanvasColors::replace},
               {3, E_INVALIDARG, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(canvas.PickColour(&picked, c.target, 0), c.expected) << c.target;
    if (c.field) {
      EXPECT_TRUE(Same(canvas.colors().*c.field, picked)) << c.target;
    }
  }
}

TEST(CanvasTest, CanvasInfoSelectionAndProgress) {
  Image image(7, 5);
  Canvas canvas(image);
  CanvasInfo info{-1, -1, -1};
  ASSERT_EQ(canvas.GetCanvasInfo(&info), S_OK);
  EXPECT_EQ(info.antialias, 1);
  EXPECT_EQ(info.width, 7);
  EXPECT_EQ(info.height, 5);
  canvas.SetAntialias(false);
  ASSERT_EQ(canvas.GetCanvasInfo(&info), S_OK);
  EXPECT_EQ(info.antialias, 0);

  ISelectionMask* mask = reinterpret_cast<ISelectionMask*>(0x1);
  ASSERT_EQ(canvas.GetSelection(&mask), S_OK);
  EXPECT_EQ(mask, nullptr);
  Selection selection(7, 5);
  canvas.SetSelection(&selection);
  ASSERT_EQ(canvas.GetSelection(&mask), S_OK);
  EXPECT_EQ(mask, &selection);

  EXPECT_EQ(canvas.Progress(0.5f), S_OK);
  std::vector<float> seen;
  canvas.SetProgressHandler([&seen](float f) {
    seen.push_back(f);
    return f < 0.75f;
  });
  EXPECT_EQ(canvas.Progress(0.25f), S_OK);
  EXPECT_LT(canvas.Progress(0.8f), 0);
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.8f}));

  EXPECT_EQ(canvas.canvasState(), 1);
  EXPECT_EQ(canvas.SetCanvasState(0), S_OK);
  EXPECT_EQ(canvas.canvasState(), 0);
  RECT changed{1, 2, 3, 4};
  EXPECT_EQ(canvas.RenderTool(&changed), E_NOTIMPL);
  EXPECT_EQ(changed.right, 0);
}

// The services part is where a plug-in finds it: the second word of the canvas points at
// a displacement table whose second entry, added to that word's address, gives it.
TEST(CanvasTest, ServicesAreReachedThroughTheDisplacementTable) {
  Image image(2, 2);
  Canvas canvas(image);
  IBitmapCanvas* asPlugInSees = &canvas;
  EXPECT_EQ(ServicesOf(asPlugInSees), static_cast<ICanvasServices*>(&canvas.services()));

  // The same walk by hand, as the documented layout describes it.
  auto* bytes = reinterpret_cast<const uint8_t*>(asPlugInSees);
  const uint8_t* word = bytes + sizeof(void*);
  const int32_t* table = *reinterpret_cast<const int32_t* const*>(word);
  EXPECT_EQ(table[0], -static_cast<int32_t>(sizeof(void*)));
  EXPECT_EQ(reinterpret_cast<const void*>(word + table[1]),
            static_cast<const void*>(static_cast<ICanvasServices*>(&canvas.services())));

  // And a call through it lands in this canvas's services.
  ICanvasServices* services = ServicesOf(asPlugInSees);
  ASSERT_EQ(services->SetPrompt("from the plug-in"), S_OK);
  EXPECT_EQ(canvas.services().prompt(), "from the plug-in");

  // Two canvases keep their own parts.
  Canvas other(image);
  EXPECT_NE(ServicesOf(static_cast<IBitmapCanvas*>(&other)), services);
}

// ConvertColor's source: lightness, saturation, hue, alpha; the colour as red, green,
// blue, alpha.
struct HlsCase {
  const char* name;
  uint16_t source[4];
  uint16_t red, green, blue, alpha;
};

// Lightness 32768 is a hair above one half, so the darkest channel of a fully saturated
// colour is 2 * 32768 - 65535 = 1, not 0. The hue sixths (65536 / 6 = 10922.67 steps)
// are not whole numbers; the nearest steps lie a third of a step off, on the slope of one
// channel, which ends up 2 short of where the exact sixth would leave it.
const HlsCase kHlsCases[] = {
    {"GreyWithoutSaturation", {32768, 0, 12345, 65535}, 32768, 32768, 32768, 65535},
    {"DarkGreyKeepsItsAlpha", {1000, 0, 50000, 77}, 1000, 1000, 1000, 77},
    {"LightnessZeroIsBlack", {0, 65535, 0, 65535}, 0, 0, 0, 65535},
    {"LightnessZeroIsBlackAtAnyHue", {0, 40000, 30000, 9}, 0, 0, 0, 9},
    {"LightnessFullIsWhite", {65535, 65535, 20000, 65535}, 65535, 65535, 65535, 65535},
    {"Red", {32768, 65535, 0, 65535}, 65535, 1, 1, 65535},
    {"Yellow", {32768, 65535, 10923, 65535}, 65533, 65535, 1, 65535},
    {"Green", {32768, 65535, 21845, 65535}, 3, 65535, 1, 65535},
    {"Cyan", {32768, 65535, 32768, 65535}, 1, 65535, 65535, 65535},
    {"Blue", {32768, 65535, 43691, 65535}, 3, 1, 65535, 65535},
    {"Magenta", {32768, 65535, 54613, 65535}, 65533, 1, 65535, 65535},
    // Lightness a quarter: the colour spans l (1 - s) .. l (1 + s).
    {"DarkHalfSaturatedOrange", {16384, 32768, 5000, 1234}, 24576, 15692, 8192, 1234},
    // Lightness three quarters: l - s (1 - l) .. l + s (1 - l).
    {"LightPinkTransparent", {49152, 16384, 60000, 0}, 53248, 45056, 49208, 0},
    // The last step before the turn closes is all but red.
    {"HueWrapsToRed", {32768, 65535, 65535, 65535}, 65535, 1, 7, 65535},
};

TEST(CanvasTest, ConvertColorTakesLightnessSaturationHueAlpha) {
  CanvasServices services;
  for (const HlsCase& test : kHlsCases) {
    SCOPED_TRACE(test.name);
    // The colour between two guard pixels, to catch a write beyond it.
    test::GuardedBuffer<Pixel64> out(1, 1, 1);
    ASSERT_EQ(services.ConvertColor(out.data(), test.source), S_OK);
    EXPECT_EQ(out[0].red, test.red);
    EXPECT_EQ(out[0].green, test.green);
    EXPECT_EQ(out[0].blue, test.blue);
    EXPECT_EQ(out[0].alpha, test.alpha);
    EXPECT_TRUE(out.GuardsIntact());
  }
  const uint16_t source[4] = {1000, 2000, 3000, 4000};
  Pixel64 out = kSentinel;
  EXPECT_EQ(services.ConvertColor(nullptr, source), E_POINTER);
  EXPECT_EQ(services.ConvertColor(&out, nullptr), E_POINTER);
  EXPECT_TRUE(Same(out, kSentinel));
}

TEST(CanvasTest, PathsHoldSegments) {
  CanvasServices services;
  int32_t path = 0, second = 0;
  ASSERT_EQ(services.CreatePath(&path), S_OK);
  ASSERT_EQ(services.CreatePath(&second), S_OK);
  EXPECT_NE(path, 0);
  EXPECT_NE(path, second);
  const int32_t a[2] = {0, 0}, b[2] = {16384 * 10, 0}, c[2] = {16384 * 10, 16384 * 5};
  ASSERT_EQ(services.AddLine(&path, a, b), S_OK);
  ASSERT_EQ(services.AddLine(&path, b, c), S_OK);
  const int32_t delta[2] = {16384, -16384};
  ASSERT_EQ(services.TranslatePath(&path, delta), S_OK);

  int32_t count = -1;
  ASSERT_EQ(services.GetSegmentCount(path, &count), S_OK);
  EXPECT_EQ(count, 2);
  const int32_t expected[2][4] = {{16384, -16384, 16384 * 11, -16384},
                                  {16384 * 11, -16384, 16384 * 11, 16384 * 4}};
  int32_t index = 0, p0[2], p1[2];
  for (const auto& e : expected) {
    ASSERT_EQ(services.GetSegment(path, &index, p0, p1), S_OK);
    EXPECT_EQ(p0[0], e[0]);
    EXPECT_EQ(p0[1], e[1]);
    EXPECT_EQ(p1[0], e[2]);
    EXPECT_EQ(p1[1], e[3]);
  }
  EXPECT_EQ(index, 2);
  EXPECT_NE(services.GetSegment(path, &index, p0, p1), S_OK);  // the end
  ASSERT_EQ(services.GetSegmentCount(second, &count), S_OK);
  EXPECT_EQ(count, 0);

  ASSERT_EQ(services.DestroyPath(&path), S_OK);
  EXPECT_EQ(path, 0);
  int32_t gone = 12345;
  EXPECT_EQ(services.DestroyPath(&gone), E_INVALIDARG);
  EXPECT_EQ(services.AddLine(&gone, a, b), E_INVALIDARG);
  EXPECT_LT(services.GetSegmentCount(gone, &count), 0);
}

TEST(CanvasTest, BeziersAreFlattenedBetweenTheirEnds) {
  CanvasServices services;
  int32_t path = 0;
  ASSERT_EQ(services.CreatePath(&path), S_OK);
  const int32_t p0[2] = {0, 0}, c1[2] = {0, 16384 * 40}, c2[2] = {16384 * 40, 16384 * 40},
                p3[2] = {16384 * 40, 0};
  ASSERT_EQ(services.AddBezier(&path, p0, c1, c2, p3), S_OK);
  const std::vector<PathSegment>& segments = *services.Segments(path);
  ASSERT_GT(segments.size(), 4u);
  EXPECT_EQ(segments.front().p0[0], 0);
  EXPECT_EQ(segments.front().p0[1], 0);
  EXPECT_EQ(segments.back().p1[0], p3[0]);
  EXPECT_EQ(segments.back().p1[1], p3[1]);
  for (size_t i = 1; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].p0[0], segments[i - 1].p1[0]);
    EXPECT_EQ(segments[i].p0[1], segments[i - 1].p1[1]);
  }
  // The curve's middle lies at 3/4 of the control height.
  const PathSegment& middle = segments[segments.size() / 2];
  EXPECT_NEAR(middle.p0[1] / 16384.0, 30.0, 1.0);
}

TEST(CanvasTest, TextsAreCutToTheBuffer) {
  CanvasServices services;
  test::GuardedBuffer<char> guarded(6, 0, 2);
  ASSERT_EQ(services.FormatColour(guarded.data(), 6, Pixel64{0, 0, 65535, 65535}), S_OK);
  EXPECT_STREQ(guarded.data(), "R:255");
  EXPECT_TRUE(guarded.GuardsIntact());
  char full[64];
  ASSERT_EQ(services.FormatColour(full, sizeof(full), Pixel64{257, 514, 65535, 0}), S_OK);
  EXPECT_STREQ(full, "R:255 G:2 B:1 A:0");
  EXPECT_EQ(services.GetPickHint(guarded.data(), 0), E_INVALIDARG);
  EXPECT_EQ(services.GetZoomHint(nullptr, 10), E_INVALIDARG);
  ASSERT_EQ(services.GetSelectionHint(full, sizeof(full)), S_OK);
  EXPECT_GT(std::strlen(full), 0u);
  ASSERT_EQ(services.SetInfo("12,34"), S_OK);
  EXPECT_EQ(services.info(), "12,34");
  ASSERT_EQ(services.SetInfo(nullptr), S_OK);
  EXPECT_EQ(services.info(), "");
}

TEST(CanvasTest, StrokePathPaintsEachPixelOnceInThePaintColour) {
  Image image(6, 4, Pixel64{0, 0, 0, 65535});
  Canvas canvas(image);
  CanvasColors colors;
  colors.paint = Pixel64{65535, 0, 0, 32768};  // half-transparent blue
  canvas.SetColors(colors);
  int32_t path = 0;
  ASSERT_EQ(canvas.services().CreatePath(&path), S_OK);
  // Two segments meeting at pixel (4, 1): that pixel must not be painted twice.
  const int32_t a[2] = {1 * 16384 + 8192, 1 * 16384 + 8192},
                b[2] = {4 * 16384 + 8192, 1 * 16384 + 8192},
                c[2] = {4 * 16384 + 8192, 3 * 16384 + 8192};
  ASSERT_EQ(canvas.services().AddLine(&path, a, b), S_OK);
  ASSERT_EQ(canvas.services().AddLine(&path, b, c), S_OK);
  ASSERT_EQ(canvas.StrokePath(&path, 0, 0), S_OK);
  const Pixel64 painted = PaintOver(Pixel64{0, 0, 0, 65535}, colors.paint, 32768, 65535 - 32768);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool on = (y == 1 && x >= 1 && x <= 4) || (x == 4 && y >= 1);
      // Canvas row y is picture row 3 - y.
      EXPECT_TRUE(Same(image.at(x, 3 - y), on ? painted : Pixel64{0, 0, 0, 65535}))
          << x << "," << y;
    }
  }
  int32_t unknown = 999;
  EXPECT_EQ(canvas.StrokePath(&unknown, 0, 0), E_INVALIDARG);
}

}  // namespace
}  // namespace kelv::host
