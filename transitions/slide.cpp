// The slide transition.
#include "transitions/slide.h"

#include <algorithm>
#include <cmath>

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"

namespace kelv {

namespace {

// Dialog 115: the angle field 0..359 (the record allows 0..360) and the radios "Slide in
// end frame" (1) and "Slide out start frame" (0).
constexpr SettingRow kRows[] = {
    {.index = SlideTransition::kAngle,
     .name = "angle",
     .meaning = "direction of the movement",
     .type = kSettingReal,
     .value = 0,
     .minimum = 0,
     .maximum = 360,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowKeepsRecordRange,
     .unit = "degrees",
     .control = WithRange(Field(IDC_SLIDE_ANGLE, 0, 1, 10), 0, 359, 0)},
    {.index = SlideTransition::kSlideIn,
     .name = "slide_in",
     .meaning = "1 slides the end frame in, 0 the start frame out",
     .type = kSettingInteger,
     .value = 1,
     .minimum = 0,
     .maximum = 1,
     .continuous = 0,
     .control = Control(kControlChoice, IDC_SLIDE_IN)},
};

// The page starts with "slide in" checked, in line with the row's default of 1.
constexpr RadioPair kRadios[] = {{SlideTransition::kSlideIn, IDC_SLIDE_OUT, IDC_SLIDE_IN, 1}};

// The angles of the table, as the arithmetic has always written them.
constexpr double kPi = 3.141593;
constexpr double kHalfPi = 1.5707965;
constexpr double kThreeHalfPi = 4.7123895;
// These are multiples of the rounded kPi above; changing one alone would shift the boundaries
// between the branches of SlideExitVector.
constexpr double kTwoPi = 6.283186;
constexpr double kDegree = 0.017453294444444444;
// Frames are moved in squares of this side, so the buffer stays the same size whatever the frame's
// size.
constexpr int32_t kTile = 256;

// Draws frame F shifted by (dx, dy) over the destination, tile by tile.
HRESULT DrawShifted(ITransitionHost* host, uint32_t frame, uint32_t destination, int32_t width,
                    int32_t height, int32_t dx, int32_t dy) {
  // The frame rectangle intersected with itself moved by (-dx, -dy), in 64 bits.
  const int64_t left = std::max<int64_t>(0, -static_cast<int64_t>(dx));
  const int64_t top = std::max<int64_t>(0, -static_cast<int64_t>(dy));
  // With width 200, dx = 50 reads columns 0 to 149 and writes them to 50 to 199; dx = -50 reads 50
  // to 199 and writes them to 0 to 149. Without overlap the loops do not run and the result is
  // S_OK.
  const int64_t right = std::min<int64_t>(width, static_cast<int64_t>(width) - dx);
  const int64_t bottom = std::min<int64_t>(height, static_cast<int64_t>(height) - dy);
  TrackedBuffer<Pixel64> tile(static_cast<size_t>(kTile) * kTile);
  if (!tile) return E_FAIL;
  for (int64_t x = left; x < right; x += kTile) {
    for (int64_t y = top; y < bottom; y += kTile) {
      const auto l = static_cast<int32_t>(x);
      const auto t = static_cast<int32_t>(y);
      // The last tile in each direction is cut at the overlap's edge, which also keeps the shifted
      // rectangle inside the destination.
      const auto r = static_cast<int32_t>(std::min<int64_t>(x + kTile, right));
      const auto b = static_cast<int32_t>(std::min<int64_t>(y + kTile, bottom));
      HRESULT hr = host->ReadFramePixels(frame, l, t, r, b, tile.get());
      if (hr < 0) return hr;
      hr = host->WriteFramePixels(destination, l + dx, t + dy, r + dx, b + dy, tile.get());
      if (hr < 0) return hr;
    }
  }
  return S_OK;
}

}  // namespace

// Picks the frame side that the direction reaches first, sets that component to the full width or
// height, and gets the other from the tangent. For 200 x 100, 45 degrees gives {100, 100} and 80
// degrees gives {200, 35}.
ExitVector SlideExitVector(double angle, int32_t width, int32_t height) {
  double phi = angle * kDegree;
  // The negated test sends NaN to 0 as well as negative angles.
  if (!(phi >= 0) || phi >= kTwoPi) phi = 0;
  const double W = width;
  const double H = height;
  // The angle from +y to the frame's corner, where the exit changes from the height side to the
  // width side; about 63.4 degrees for 200 x 100.
  const double theta = std::atan2(W, H);
  auto t = [](double v) { return TruncSaturated(v); };
  if (phi == 0) return {0, height};
  if (phi < theta) return {t(std::tan(phi) * H), height};
  if (phi < kHalfPi) return {width, t(std::tan(kHalfPi - phi) * W)};
  // An angle that misses this equality by rounding still gives {width, 0}, since the neighbouring
  // branches truncate a tiny tangent to 0. The test at kPi works likewise.
  if (phi == kHalfPi) return {width, 0};
  if (phi < kPi - theta) return {width, t(std::tan(phi - kHalfPi) * -W)};
  if (phi < kPi) return {t(std::tan(kPi - phi) * H), -height};
  if (phi == kPi) return {0, -height};
  if (phi < kPi + theta) return {t(std::tan(phi - kPi) * -H), -height};
  if (phi < kThreeHalfPi) return {-width, t(std::tan(kThreeHalfPi - phi) * -W)};
  if (phi == kThreeHalfPi) return {-width, 0};
  if (phi < kTwoPi - theta) return {-width, t(std::tan(phi - kThreeHalfPi) * W)};
  return {t(std::tan(kTwoPi - phi) * -H), height};
}

SlideTransition::SlideTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE SlideTransition::Apply(ITransitionHost* host, float progress, float,
                                                 int32_t, int32_t, int32_t width, int32_t height,
                                                 uint32_t startFrame, uint32_t endFrame,
                                                 uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  const ExitVector v = SlideExitVector(Real(kRows[kAngle]), width, height);
  const bool slideIn = Integer(kRows[kSlideIn]) != 0;
  // The share of the exit vector still to apply: sliding in it falls from 1 to 0, sliding out it
  // rises. At 90 degrees, width 200 and progress 0.25, sliding in gives dx = 150.
  const double u = slideIn ? 1.0 - progress : progress;
  const int32_t dx = TruncSaturated(v.h * u);
  const int32_t dy = TruncSaturated(v.l * u);
  // Turns any success code of the host into S_OK, the value DrawShifted also returns.
  auto copy = [&](uint32_t frame) {
    HRESULT hr = host->CopyFrame(frame, destinationFrame);
    return hr < 0 ? hr : S_OK;
  };
  // Only the positive sides are tested. A shift of -width or -height goes on to DrawShifted, which
  // finds no overlap and leaves the background alone.
  const bool gone = dx >= width || dy >= height;
  const bool home = dx == 0 && dy == 0;
  if (slideIn) {
    // In a 0 x 0 frame both gone and home hold; the order of the tests makes either mode copy the
    // start frame.
    if (gone) return copy(startFrame);  // the end frame has not entered yet
    if (home) return copy(endFrame);
  } else {
    if (home) return copy(startFrame);
    if (gone) return copy(endFrame);
  }
  const uint32_t background = slideIn ? startFrame : endFrame;
  const uint32_t moving = slideIn ? endFrame : startFrame;
  // The background goes down first, because the moving frame covers only the overlap.
  if (HRESULT hr = host->CopyFrame(background, destinationFrame); hr < 0) return hr;
  return DrawShifted(host, moving, destinationFrame, width, height, dx, dy);
}

OptionPage* SlideTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage(PageRequestFor(site), kRadios);
}

}  // namespace kelv
