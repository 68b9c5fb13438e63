// The clock transition.
#include "transitions/clock.h"

#include <algorithm>
#include <cmath>

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"

namespace kelv {

namespace {

// Dialog 144: the start angle, the fade slider and the direction radios.
constexpr SettingRow kRows[] = {
    SweepAngleRow(ClockTransition::kAngle, "where the sweep starts", IDC_CLOCK_ANGLE),
    SweepFadeRow(ClockTransition::kFade, "width of the soft edge, in percent of a turn",
                 IDC_CLOCK_FADE, IDC_CLOCK_FADE_LABEL),
    {.index = ClockTransition::kCounterClockwise,
     .name = "counter_clockwise",
     .meaning = "1 sweeps counter-clockwise, 0 clockwise",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 1,
     .continuous = 0,
     .control = Control(kControlChoice, IDC_CLOCK_COUNTER_CLOCKWISE)},
};

constexpr RadioPair kRadios[] = {
    {ClockTransition::kCounterClockwise, IDC_CLOCK_CLOCKWISE, IDC_CLOCK_COUNTER_CLOCKWISE, 0}};

// Slightly above the true pi, so results of atan2 stay within -kPi to kPi. The factors in
// ClockPixels are derived from these constants (kPi / 180 and kTwoPi / 100) and must change with
// them.
constexpr double kPi = 3.141593;
constexpr double kTwoPi = 6.283186;

// (x * 32897) >> 23 divides a product of two 0..255 factors by 255.
int32_t Scale255(int64_t x) {
  // The result is rounded down: 65025 gives 255, 255 gives 1 and 254 gives 0.
  return static_cast<int32_t>((x * 32897) >> 23);
}

// The start weight (0..255) of a pixel whose corner angles lie between min and max
// (a: 0 .. 2 pi from the start line; b: the same wrapped to -pi .. pi).
int32_t StartWeight(double minA, double maxA, double minB, double maxB, double f, double g,
                    double h, bool faded) {
  const bool across = minB < 0 && 0 < maxB;
  // Corners around the line opposite the start also have mixed signs, since b wraps there, but
  // their spread is close to a full turn. The limit of kPi sorts them out.
  const bool straddle = across && maxB - minB <= kPi;
  int32_t w0 = 0;
  int32_t w1 = 255;
  // The share of the pixel that lies before the start line, which the sweep reaches last. With
  // minB -0.1 and maxB 0.3 that is a quarter, so the weight is 63.
  if (straddle) w0 = w1 = TruncSaturated(255 - 255 * maxB / (maxB - minB));
  // Moves from w0 at v = 0 to 255 at v = 255, so a pixel on the start line never drops below its
  // unswept share.
  auto combine = [w0](int32_t v) { return Scale255(int64_t{255 - v} * w0 + int64_t{255} * v); };
  if (faded) {
    if (g < 0 && 0 < h) return minA >= g ? combine(TruncSaturated(255 * (minA - g) / f)) : w0;
    if (h >= kTwoPi) {
      // Near the end of the turn, a pixel on the start line is measured by its far part: minB +
      // kTwoPi puts that just below a full turn instead of near 0.
      const double q = maxA > kPi ? minB + kTwoPi - g : minA - g;
      return q > 0 ? Scale255(int64_t{TruncSaturated(255 * q / f)} * w1) : w0;
    }
    if (straddle) return w0;
    return minA >= g ? combine(TruncSaturated(255 * (minA - g) / f)) : w0;
  }
  if (across && h < kTwoPi) return w0;
  return combine(TruncSaturated(255 * (maxA - g) / (maxA - minA)));
}

}  // namespace

void ClockPixels(Pixel32* start, const Pixel32* end, int32_t width, int32_t height, double angle,
                 int32_t fade, bool counterClockwise, float progress) {
  double d = angle * 0.017453294444444444;
  // Mirroring the start angle here and x below lets one clockwise computation serve both
  // directions.
  if (counterClockwise) d = kTwoPi - d;
  // Brings the start into the range of atan2, so that adding one turn is enough to make a
  // non-negative: 270 degrees becomes about -1.571.
  if (d > kPi) d -= kTwoPi;
  const double f = fade * 0.06283186;  // the fade as a share of a full turn
  // Pixels below g show the end frame and those above h the start frame. g runs from -f to a full
  // turn, so the fade begins and ends outside the picture. With fade 10 and progress 0.5, g is
  // about 2.827 and h about 3.456.
  const double g = (f + kTwoPi) * progress - f;
  const double h = g + f;
  const double sign = counterClockwise ? -1.0 : 1.0;
  for (int32_t r = 0; r < height; ++r) {
    const int32_t v = r - height / 2;
    for (int32_t c = 0; c < width; ++c) {
      const int32_t u = c - width / 2;
      double minA = 0, maxA = 0, minB = 0, maxB = 0;
      for (int corner = 0; corner < 4; ++corner) {
        const double x = sign * (u + ((corner & 1) ? 1.5 : 0.5));
        const double y = v + ((corner & 2) ? 1.5 : 0.5);
        double value = std::atan2(x, y);
        if (value < d) value += kTwoPi;
        const double a = value - d;
        const double b = a > kPi ? a - kTwoPi : a;
        if (corner == 0 || a < minA) minA = a;
        if (corner == 0 || a > maxA) maxA = a;
        if (corner == 0 || b < minB) minB = b;
        if (corner == 0 || b > maxB) maxB = b;
      }
      const size_t i = static_cast<size_t>(r) * width + c;
      if (maxA < g) {
        start[i] = end[i];
        continue;
      }
      // The picture is built in place, so an unreached pixel already holds the start frame's
      // value.
      if (minA > h) continue;
      // The weight belongs to the start frame; clamping keeps both factors of the blend within 0
      // to 255.
      const int32_t w = std::clamp(StartWeight(minA, maxA, minB, maxB, f, g, h, fade != 0), 0, 255);
      auto channel = [w](uint8_t e, uint8_t s) {
        return static_cast<uint8_t>(Scale255(int64_t{e} * (255 - w) + int64_t{s} * w));
      };
      Pixel32& s = start[i];
      const Pixel32& e = end[i];
      s = Pixel32{channel(e.blue, s.blue), channel(e.green, s.green), channel(e.red, s.red),
                  channel(e.alpha, s.alpha)};
    }
  }
}

ClockTransition::ClockTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE ClockTransition::Apply(ITransitionHost* host, float progress, float,
                                                 int32_t, int32_t, int32_t width, int32_t height,
                                                 uint32_t startFrame, uint32_t endFrame,
                                                 uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  FramePair frames(host, width, height, startFrame, endFrame);
  if (!frames.ok()) return frames.status();
  // The start buffer is both input and result, and is then written to the destination frame.
  ClockPixels(frames.start(), frames.end(), width, height, Real(kRows[kAngle]),
              Integer(kRows[kFade]), Integer(kRows[kCounterClockwise]) != 0, progress);
  return frames.Write(destinationFrame, frames.start());
}

OptionPage* ClockTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage<TransitionPage>(PageRequestFor(site), kRadios);
}

}  // namespace kelv
