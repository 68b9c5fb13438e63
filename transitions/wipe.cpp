// The wipe transition.
#include "transitions/wipe.h"

#include <algorithm>
#include <cmath>

#include "resources/resource_ids.h"
#include "transitions/transition_page.h"

namespace kelv {

namespace {

// Dialog 142: the angle field with one decimal and the fade slider in percent.
constexpr SettingRow kRows[] = {
    SweepAngleRow(WipeTransition::kAngle, "direction of the sweep", IDC_WIPE_ANGLE),
    SweepFadeRow(WipeTransition::kFade, "width of the soft band, in percent", IDC_WIPE_FADE,
                 IDC_WIPE_FADE_LABEL),
};

}  // namespace

// Wipes between two frames by giving each pixel a signed position relative to a moving edge: a
// negative one keeps the start frame, one inside the soft band mixes both, and one beyond the band
// leaves the end frame as it is. Apply gets the two frames through FramePair, has WipePixels blend
// them in place in the end buffer with the angle and fade settings, and writes that buffer to the
// destination. Progress shifts the first position, so the sweep runs from all start at 0 to all
// end at 1.
void WipePixels(const Pixel32* start, Pixel32* end, int32_t width, int32_t height, double angle,
                int32_t fade, float progress) {
  if (width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  double m = angle;
  // From 180 degrees on the picture is processed from its last pixel backwards, which
  // turns it by half a turn for the sweep.
  const bool reversed = m >= 180;
  if (reversed) m -= 180;
  const double s = fade * 0.01;
  const bool soft = fade == 0 && progress != 0;
  const double W = width;
  const double H = height;
  const double p = progress;
  auto pixel = [&](int32_t row, int32_t column) -> size_t {
    return ProcessingIndex(static_cast<size_t>(row) * width + column, count, reversed);
  };
  if (m == 0) {
    const double B = H * s;
    // For 100 rows, fade 20 and progress 0.5, B is 20 and F starts at -40: rows 0 to 39 keep
    // start, 40 to 59 mix, and the rest stay end.
    double F = B - H * (1 - p) * (s + 1);
    for (int32_t row = 0; row < height; ++row, F += 1) {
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
  const double tau = std::tan(m * 0.0174532925);
  double k = 1 / tau;
  double t = 0;
  if (m != 90) {
    t = H / tau;
  } else {
    // The tangent computed for 90 degrees is large but finite, so the slope is set to an exact
    // zero for a vertical edge.
    k = 0;
  }
  // Without a fade, the edge is smoothed over the columns it shifts per row, but at least one: at
  // 90 degrees e is 1, and w = -0.25 mixes with 191.
  const double e = std::max(std::fabs(k), 1.0);
  if (m > 0 && m < 90) t = -t;
  const double B = (W - t) * s;
  double F = (t - W) * (1 - p) * (s + 1) + B;
  // Past 90 degrees k is negative and F falls from row to row, so row 0 starts higher by the whole
  // drift.
  if (m > 90) F -= t;
  for (int32_t row = 0; row < height; ++row, F += k) {
    double w = F;
    for (int32_t column = 0; column < width; ++column) {
      w += 1;
      const size_t i = pixel(row, column);
      if (w >= 0 && w < B) {
        MixPixel(start[i], end[i], TruncSaturated(w / B * 255));
      } else if (soft && -e < w && w < 0) {
        MixPixel(start[i], end[i], TruncSaturated((w + e) / e * 255));
      } else if (w <= 0) {
        end[i] = start[i];
      }
    }
  }
}

WipeTransition::WipeTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE WipeTransition::Apply(ITransitionHost* host, float progress, float,
                                                int32_t, int32_t, int32_t width, int32_t height,
                                                uint32_t startFrame, uint32_t endFrame,
                                                uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  FramePair frames(host, width, height, startFrame, endFrame);
  if (!frames.ok()) return frames.status();
  WipePixels(frames.start(), frames.end(), width, height, Real(kRows[kAngle]),
             Integer(kRows[kFade]), progress);
  return frames.Write(destinationFrame, frames.end());
}

OptionPage* WipeTransition::NewOptionPage(IOptionPageSite* site) {
  return MakeTransitionPage(PageRequestFor(site));
}

}  // namespace kelv
