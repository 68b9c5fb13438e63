// The documented arithmetic of the transitions, case by case: the mixing operation, the
// slide's exit vector, the wipe's rows, the reversed sweep, and the slide and wave drawn
// against references written from their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/transition_host.h"
#include "tests/transitions/transition_driver.h"
#include "transitions/slide.h"
#include "transitions/transition.h"
#include "transitions/wipe.h"

namespace kelv::test {
namespace {

struct MixCase {
  Pixel32 s, e;
  int32_t a;
  Pixel32 want;
};

TEST(MixPixel, DocumentedCases) {
  const MixCase cases[] = {
      // End transparent: the start's colour with (255 - a) of its alpha.
      {{10, 20, 30, 200}, {1, 2, 3, 0}, 100, {10, 20, 30, 121}},
      // Start transparent: the end keeps its colour with a of its alpha.
      {{10, 20, 30, 0}, {50, 60, 70, 200}, 100, {50, 60, 70, 78}},
      // Both opaque: colours move from S toward E by o = a, divisions toward zero.
      {{100, 0, 255, 255}, {0, 200, 55, 255}, 128, {50, 100, 155, 255}},
      {{100, 0, 255, 255}, {0, 200, 55, 255}, 0, {100, 0, 255, 255}},
      {{100, 0, 255, 255}, {0, 200, 55, 255}, 255, {0, 200, 55, 255}},
      // Half-transparent: t = 51, u = 128 + 51 - 25 = 154, o = 51 * 255 / 154... as bytes.
      {{200, 100, 0, 128},
       {0, 100, 200, 102},
       128,
       {200 - (200 * 84) / 255, 100, (200 * 84) / 255, 154}},
  };
  for (const MixCase& c : cases) {
    Pixel32 e = c.e;
    MixPixel(c.s, e, c.a);
    EXPECT_EQ(e, c.want) << "a " << c.a << " s " << c.s << " e " << c.e;
  }
}

struct ExitCase {
  double angle;
  int32_t width, height;
  int32_t h, l;
};

TEST(SlideExitVector, EveryRowOfTheTable) {
  const ExitCase cases[] = {
      {0, 100, 50, 0, 50},        {30, 100, 100, 57, 100}, {45, 100, 100, 100, 100},
      {60, 100, 100, 100, 57},    {90, 100, 50, 100, 0},   {120, 100, 100, 100, -57},
      {150, 100, 100, 57, -100},  {180, 100, 50, 0, -50},  {210, 100, 100, -57, -100},
      {240, 100, 100, -100, -57}, {270, 100, 50, -100, 0}, {300, 100, 100, -100, 57},
      {330, 100, 100, -57, 100},  {360, 100, 50, 0, 50},
  };
  for (const ExitCase& c : cases) {
    const ExitVector v = SlideExitVector(c.angle, c.width, c.height);
    EXPECT_EQ(v.h, c.h) << c.angle << " degrees on " << c.width << "x" << c.height;
    EXPECT_EQ(v.l, c.l) << c.angle << " degrees on " << c.width << "x" << c.height;
  }
}

std::vector<Pixel32> Fill(size_t count, Pixel32 p) {
  return std::vector<Pixel32>(count, p);
}

TEST(WipePixels, StraightEdgeMovesOneRowPerUnit) {
  constexpr int32_t W = 4, H = 10;
  const Pixel32 S{1, 1, 1, 255}, E{2, 2, 2, 255};
  for (float p : {0.0f, 0.3f, 0.5f, 1.0f}) {
    const auto start = Fill(W * H, S);
    auto end = Fill(W * H, E);
    WipePixels(start.data(), end.data(), W, H, 0.0, 0, p);
    // F = -H (1 - p) on row 0, growing by one per row; rows with F < 0 show the start.
    const double f0 = -H * (1.0 - p);
    for (int32_t row = 0; row < H; ++row) {
      const Pixel32 want = f0 + row < 0 ? S : E;
      for (int32_t x = 0; x < W; ++x) EXPECT_EQ(end[row * W + x], want) << p << " row " << row;
    }
  }
}

TEST(WipePixels, FullFadeBandCoversTheWholeHeight) {
  constexpr int32_t W = 3, H = 8;
  const Pixel32 S{0, 0, 0, 255}, E{255, 255, 255, 255};
  const auto start = Fill(W * H, S);
  auto end = Fill(W * H, E);
  WipePixels(start.data(), end.data(), W, H, 0.0, 100, 0.5f);
  // B = H, F = B - H * 0.5 * 2 = 0: row r mixes by trunc(r / H * 255).
  for (int32_t row = 0; row < H; ++row) {
    Pixel32 want = E;
    MixPixel(S, want, static_cast<int32_t>(row / 8.0 * 255));
    EXPECT_EQ(end[row * W], want) << "row " << row;
  }
}

TEST(WipePixels, AnglesFrom180SweepTheReversedPicture) {
  constexpr int32_t W = 13, H = 9;
  std::vector<Pixel32> start(W * H), end(W * H);
  for (int i = 0; i < W * H; ++i) {
    start[i] = Pixel32{static_cast<uint8_t>(i), 10, 20, 255};
    end[i] = Pixel32{30, static_cast<uint8_t>(i * 3), 40, static_cast<uint8_t>(100 + i)};
  }
  auto reversedStart = std::vector<Pixel32>(start.rbegin(), start.rend());
  auto reversedEnd = std::vector<Pixel32>(end.rbegin(), end.rend());
  auto at200 = end;
  WipePixels(start.data(), at200.data(), W, H, 200.0, 25, 0.4f);
  WipePixels(reversedStart.data(), reversedEnd.data(), W, H, 20.0, 25, 0.4f);
  const std::vector<Pixel32> want(reversedEnd.rbegin(), reversedEnd.rend());
  EXPECT_EQ(at200, want);
}

TEST(SlideDrawing, NinetyDegreesSlidesInFromTheSide) {
  TransitionObject slide(kSlide);
  ASSERT_TRUE(slide);
  ASSERT_EQ(slide.Set({RealRecord(90, 0, 360), IntegerRecord(1, 0, 1, 0)}), S_OK);
  // Wider than a tile, so the shifted drawing takes several.
  FrameSet frames(TestPicture(300, 50, 1), TestPicture(300, 50, 2));
  ASSERT_EQ(slide.Run(frames, 0.5f), S_OK);
  FramePixels want = frames.Read(frames.start());
  const FramePixels end = frames.Read(frames.end());
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 150; x < 300; ++x) want.at(x, y) = end.at(x - 150, y);
  }
  EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), want));
}

TEST(SlideDrawing, SlideOutMovesTheStartFrameOffTheEndFrame) {
  TransitionObject slide(kSlide);
  ASSERT_TRUE(slide);
  ASSERT_EQ(slide.Set({RealRecord(0, 0, 360), IntegerRecord(0, 0, 1, 0)}), S_OK);
  FrameSet frames(TestPicture(40, 300, 1), TestPicture(40, 300, 2));
  ASSERT_EQ(slide.Run(frames, 0.25f), S_OK);
  // (h, l) = (0, H): the start frame moves 75 rows along +y.
  FramePixels want = frames.Read(frames.end());
  const FramePixels start = frames.Read(frames.start());
  for (int32_t y = 75; y < 300; ++y) {
    for (int32_t x = 0; x < 40; ++x) want.at(x, y) = start.at(x, y - 75);
  }
  EXPECT_TRUE(SamePixels(frames.Read(frames.destination()), want));
}

// The wave drawn from its formulas: the end frame's lines shifted by s and composed over
// the start with alpha scaled by trunc(p * 65535).
FramePixels WaveReference(FrameSet& frames, int32_t waves, bool vertical, double amplitude,
                          int32_t movement, float p) {
  const int32_t W = frames.width(), H = frames.height();
  std::vector<Pixel64> start(static_cast<size_t>(W) * H), end(start.size());
  EXPECT_EQ(frames.host().ReadFramePixels(frames.start(), 0, 0, W, H, start.data()), S_OK);
  EXPECT_EQ(frames.host().ReadFramePixels(frames.end(), 0, 0, W, H, end.data()), S_OK);
  const float A = static_cast<float>((1 - p) * amplitude);
  const double g = static_cast<float>(p * static_cast<float>(movement * 10 * 0.01)) * 6.283;
  const float lambda = static_cast<float>(H / waves);
  const auto a = static_cast<uint32_t>(p * 65535);
  std::vector<Pixel64> out = start;
  const int32_t lines = vertical ? W : H, length = vertical ? H : W;
  for (int32_t i = 0; i < lines; ++i) {
    const double wave =
        vertical ? std::sin(i * 6.283 / lambda - g) : std::sin(g + i * 6.283 / lambda);
    // With fewer rows than waves the wavelength is 0 and the sine undefined: no shift.
    const auto s = std::isnan(wave) ? 0 : static_cast<int32_t>(A * wave);
    for (int32_t k = 0; k < length; ++k) {
      const int32_t from = k - s;
      if (from < 0 || from >= length) continue;
      const size_t src =
          vertical ? static_cast<size_t>(from) * W + i : static_cast<size_t>(i) * W + from;
      const size_t dst = vertical ? static_cast<size_t>(k) * W + i : static_cast<size_t>(i) * W + k;
      Pixel64 e = end[src];
      e.alpha = static_cast<uint16_t>((a * e.alpha) / 65535);
      out[dst] = host::ComposeOver(out[dst], e);
    }
  }
  FramePixels pixels{W, H, std::vector<Pixel32>(out.size())};
  for (size_t i = 0; i < out.size(); ++i) {
    pixels.pixels[i] = Pixel32{host::Narrow(out[i].blue), host::Narrow(out[i].green),
                               host::Narrow(out[i].red), host::Narrow(out[i].alpha)};
  }
  return pixels;
}

struct WaveCase {
  const char* name;
  int32_t width, height, waves;
  bool vertical;
  double amplitude;
  int32_t movement;
  float progress;
};

TEST(WaveDrawing, MatchesItsFormulas) {
  const WaveCase cases[] = {
      {"horizontal", 60, 40, 4, false, 20.0, 15, 0.5f},
      // 10 waves on 100 rows: a wavelength of 10 across the columns too.
      {"vertical", 37, 100, 10, true, 7.5, -60, 0.3f},
      {"big amplitude", 30, 50, 25, false, 80.0, 100, 0.1f},
      {"fewer rows than waves", 30, 20, 25, true, 5.0, 100, 0.6f},
  };
  for (const WaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransitionObject wave(kWave);
    ASSERT_TRUE(wave);
    ASSERT_EQ(wave.Set({IntegerRecord(c.waves, 1, 25), IntegerRecord(c.vertical, 0, 1, 0),
                        RealRecord(c.amplitude, 1, 10000), IntegerRecord(c.movement, -100, 100)}),
              S_OK);
    FrameSet frames(TestPicture(c.width, c.height, 5), TestPicture(c.width, c.height, 6));
    ASSERT_EQ(wave.Run(frames, c.progress), S_OK);
    EXPECT_TRUE(SamePixels(
        frames.Read(frames.destination()),
        WaveReference(frames, c.waves, c.vertical, c.amplitude, c.movement, c.progress)));
  }
}

TEST(TruncSaturated, HoldsToTheIntRange) {
  EXPECT_EQ(TruncSaturated(-2.7), -2);
  EXPECT_EQ(TruncSaturated(1e300), 2147483647);
  EXPECT_EQ(TruncSaturated(-1e300), -2147483647 - 1);
  EXPECT_EQ(TruncSaturated(std::nan("")), 0);
}

}  // namespace
}  // namespace kelv::test
