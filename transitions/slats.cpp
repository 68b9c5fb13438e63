// The slats transition.
#include "transitions/slats.h"

#include <algorithm>
#include <cmath>

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"

namespace kelv {

namespace {

// Dialog 143: the number of slats, the angle field and the fade slider in percent.
constexpr SettingRow kRows[] = {
    {.index = SlatsTransition::kSlats,
     .name = "slats",
     .meaning = "number of parallel slats",
     .type = kSettingInteger,
     .value = 2,
     .minimum = 2,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .control = Field(IDC_SLATS_COUNT, 0, 1, 10)},
    SweepAngleRow(SlatsTransition::kAngle, "direction of the sweep", IDC_SLATS_ANGLE),
    SweepFadeRow(SlatsTransition::kFade, "width of the soft band, in percent", IDC_SLATS_FADE,
                 IDC_SLATS_FADE_LABEL),
};

}  // namespace

// Gives each pixel a position within a repeating period and picks start, mix or end from it.
// Pixels that show the end frame are left untouched, so end must hold that frame on entry.
void SlatsPixels(const Pixel32* start, Pixel32* end, int32_t width, int32_t height, int32_t n,
                 double angle, int32_t fade, float progress) {
  if (width <= 0 || height <= 0 || n <= 0) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  double m = angle;
  // Angles from 180 reuse the geometry of angle - 180 with the pixels walked backwards, which
  // turns the picture by half a turn: in a 4 x 2 frame, position 0 is then pixel 7.
  const bool reversed = m >= 180;
  if (reversed) m -= 180;
  const double s = fade * 0.01;
  const double W = width;
  const double H = height;
  const double p = progress;
  auto pixel = [&](int32_t row, int32_t column) -> size_t {
    return ProcessingIndex(static_cast<size_t>(row) * width + column, count, reversed);
  };
  if (m == 0) {
    // Horizontal slats of height H / n.
    const double B = (H * s) / n;
    // F0 runs from -P at p = 0 (all start) to B at p = 1 (all end). With H = 100, n = 4, fade 20
    // and p = 0.5, P is 25, B is 5 and F0 is -10: rows 0 to 9 show start, 10 to 14 mix, 15 to 24
    // show end.
    const double F0 = B - (H * (1 - p) * (s + 1)) / n;
    const double P = H / n;
    // With P at 0 the wrapping loop below would never end.
    if (!(P > 0)) return;
    double F = F0;
    for (int32_t row = 0; row < height; ++row, F += 1) {
      while (F >= F0 + P) F -= P;  // stays within one period
      for (int32_t column = 0; column < width; ++column) {
        const size_t i = pixel(row, column);
        if (F >= 0 && F < B) {
          MixPixel(start[i], end[i], TruncSaturated(F / B * 255));
        } else if (F < 0) {
          end[i] = start[i];
        }
      }
    }
    return;
  }
  const double tau1 = std::tan(m * 0.017453292519944444);
  // k is how far the pattern shifts along x per row. 90 degrees is set apart because the computed
  // tangent there is huge but finite, and upright slats need a shift of exactly 0.
  const double k = m == 90 ? 0 : 1 / tau1;
  double t = m == 90 ? 0 : H / std::tan(m * 0.0174532925);
  // Makes t zero or negative on both sides of 90 degrees, so W - t below equals W + |t|, the width
  // the slanted slats have to cover.
  if (m > 0 && m < 90) t = -t;
  const double e = std::max(std::fabs(k), 1.0);
  const double B = ((W - t) * s) / n;
  const double L = ((t - W) * (1 - p) * (s + 1)) / n;
  const double P = (W + std::fabs(t)) / n;
  // A NaN angle also ends here, leaving end as it was.
  if (!(P > 0)) return;
  // This reduces to P * (1 + s) * p: the visible part grows from nothing to a whole period plus
  // the soft band. At 90 degrees with W = 200, n = 4, fade 20 and p = 0.5, P is 50 and K is 30.
  const double K = B + L + P;  // end of the visible part of a period
  double rowStart = L + B;
  // Above 90 degrees k is negative, so the first row starts |t| further on and later rows move
  // back.
  if (m > 90) rowStart -= t;
  const bool full = K >= P;
  // Without a fade, the edges of a partly open slat are smoothed over e pixels, the horizontal
  // step of the slanted edge but at least 1.
  const bool soft = fade == 0 && p != 0 && !full;
  for (int32_t row = 0; row < height; ++row, rowStart += k) {
    double N = rowStart;
    for (int32_t column = 0; column < width; ++column, N += 1) {
      while (N - e >= K) N -= P;
      const size_t i = pixel(row, column);
      if (soft) {
        const bool startEdge = N > 0 && N < e;
        const bool endEdge = N > K;
        // Both tests hold only when the visible strip is narrower than e; such a pixel falls
        // through to the plain test below.
        if (startEdge != endEdge) {
          const int32_t a =
              startEdge ? TruncSaturated(N / e * 255) : TruncSaturated((K + e - N) * 255 / e);
          MixPixel(start[i], end[i], a);
          continue;
        }
      }
      if (N <= 0 || N > K) {
        if (!full) end[i] = start[i];
      } else if (N <= B) {
        MixPixel(start[i], end[i], TruncSaturated(N / B * 255));
      }
    }
  }
}

SlatsTransition::SlatsTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  // Apply indexes kRows by the Setting values, so the row order must match the enum.
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE SlatsTransition::Apply(ITransitionHost* host, float progress, float,
                                                 int32_t, int32_t, int32_t width, int32_t height,
                                                 uint32_t startFrame, uint32_t endFrame,
                                                 uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  FramePair frames(host, width, height, startFrame, endFrame);
  if (!frames.ok()) return frames.status();
  SlatsPixels(frames.start(), frames.end(), width, height, Integer(kRows[kSlats]),
              Real(kRows[kAngle]), Integer(kRows[kFade]), progress);
  // The mix was made in place, so the end buffer holds the finished picture. An empty frame passes
  // through all steps and gives S_OK.
  return frames.Write(destinationFrame, frames.end());
}

OptionPage* SlatsTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage(PageRequestFor(site));
}

}  // namespace kelv
