// The brush tips.
#include "tools/brush_shape.h"

#include <cmath>

#include "win32/crt.h"

namespace kelv {
namespace {

// The coverage of a point at relative distance r (0 centre, 1 rim) for a hardness below
// 1: the exponent 1 / (1 - hardness) flattens the fall-off as the hardness grows.
uint32_t SoftCoverage(double r, double hardness) {
  // At r = 0.5 a hardness of 0 gives exponent 1 and coverage 32767; a hardness of 0.5 gives
  // exponent 2, so 0.75 of full, 49151.
  const double c = (1.0 - std::pow(r, 1.0 / (1.0 - hardness))) * 65535.0;
  // Written as a negated test so that NaN ends as 0 too.
  if (!(c > 0.0)) return 0;
  return c >= 65535.0 ? 65535u : static_cast<uint32_t>(c);
}

uint32_t OpacityScale(double opacity) {
  return static_cast<uint32_t>(opacity * 65535.0);
}

Pixel64 MaskPixel(uint32_t coverage, uint32_t opacity) {
  // The largest product, 65535 * 65535 = 4294836225, still fits 32 unsigned bits. Wider coverage
  // or opacity values would wrap.
  return Pixel64{0, 0, 0, static_cast<uint16_t>(coverage * opacity / 65535u)};
}

TipSize Saturated(double w, double h) {
  auto clamp = [](double v) {
    // Negative values and NaN become 0 and large ones the int32_t maximum, so the cast stays
    // defined.
    return v >= 2147483647.0 ? 2147483647 : static_cast<int32_t>(v > 0.0 ? v : 0.0);
  };
  return TipSize{clamp(w), clamp(h)};
}

}  // namespace

TipSize RotatedTipSize(const TipParameters& tip) {
  const double a = tip.rotation * kBrushRadiansPerDegree;
  const double w = tip.width, h = tip.height;
  // A 10 x 4 tip at 45 degrees spans 14 * 0.7071 = 9.9 both ways, truncated to 9 x 9.
  return Saturated(std::fabs(h * std::sin(a)) + std::fabs(w * std::cos(a)),
                   std::fabs(h * std::cos(a)) + std::fabs(w * std::sin(a)));
}

TipSize RoundTipSize(const TipParameters& tip) {
  // Without this case a 10 x 10 disc at 45 degrees would get a 14 x 14 box.
  if (tip.width == tip.height) return TipSize{tip.width, tip.width};
  return RotatedTipSize(tip);
}

void RenderRoundTip(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) {
  if (!out || w < 1 || h < 1) return;
  const uint32_t op = OpacityScale(tip.opacity);
  const bool disc = tip.width == tip.height;
  const double rx = tip.width / 2.0, ry = tip.height / 2.0;
  const double cx = w / 2.0, cy = h / 2.0;
  // The negative angle turns a pixel back into the unrotated tip, where u runs along the width and
  // v along the height.
  const double a = -tip.rotation * kBrushRadiansPerDegree;
  const double cosA = std::cos(a), sinA = std::sin(a);
  for (int32_t i = 0; i < h; ++i) {
    for (int32_t j = 0; j < w; ++j) {
      double r;
      if (disc) {
        // The 0.5 samples pixel centres. A disc is placed by its own radius, not by the middle of
        // the w x h mask.
        const double dx = j + 0.5 - rx, dy = i + 0.5 - rx;
        r = std::sqrt(dx * dx + dy * dy) / rx;
      } else {
        const double x = j + 0.5 - cx, y = i + 0.5 - cy;
        const double u = x * cosA - y * sinA, v = x * sinA + y * cosA;
        const double d = std::sqrt(u * u + v * v);
        // At the centre the division below would be 0 / 0, so the pixel gets full coverage
        // directly.
        if (d <= 0.0001) {
          out[static_cast<size_t>(i) * w + j] = MaskPixel(65535, op);
          continue;
        }
        // Divides the distance by the ellipse's radius in that direction: with rx = 10, ry = 5, u
        // = 0 and v = 2.5 the radius is 5 and r is 0.5.
        r = d / std::sqrt(d * d / (u * u / (rx * rx) + v * v / (ry * ry)));
      }
      uint32_t c = 0;
      // A hardness of 1 bypasses the exponent and covers the tip fully, rim included.
      if (r <= 1.0) c = tip.hardness >= 1.0 ? 65535u : SoftCoverage(r, tip.hardness);
      out[static_cast<size_t>(i) * w + j] = MaskPixel(c, op);
    }
  }
  ApplyDensityDither(tip.density, w, h, out);
}

void RenderRectangleTip(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out) {
  if (!out || w < 1 || h < 1) return;
  const uint32_t op = OpacityScale(tip.opacity);
  const double hw = tip.width / 2.0, hh = tip.height / 2.0;
  const double cx = w / 2.0, cy = h / 2.0;
  const double a = -tip.rotation * kBrushRadiansPerDegree;
  const double cosA = std::cos(a), sinA = std::sin(a);
  for (int32_t i = 0; i < h; ++i) {
    for (int32_t j = 0; j < w; ++j) {
      const double x = j + 0.5 - cx, y = i + 0.5 - cy;
      const double u = x * cosA - y * sinA, v = x * sinA + y * cosA;
      uint32_t c = 0;
      if (u >= -hw && u <= hw && v >= -hh && v <= hh) {
        // A hardness of 1 makes the exponent infinite: full coverage inside, 0 on the rim.
        const double t = std::fmax(std::fabs(u) / hw, std::fabs(v) / hh);
        if (t <= 1.0) c = SoftCoverage(t, tip.hardness);
      }
      out[static_cast<size_t>(i) * w + j] = MaskPixel(c, op);
    }
  }
  ApplyDensityDither(tip.density, w, h, out);
}

void ApplyDensityDither(double density, int32_t w, int32_t h, Pixel64* out) {
  // The negated comparison also leaves the mask alone for a NaN density.
  if (!out || !(density < 1.0) || w < 1 || h < 1 || (w == 1 && h == 1)) return;
  crt::srand(kDensitySeed);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < count; ++i) {
    // One number is drawn for every pixel, even a transparent one, so the pattern depends on size
    // and density but not on coverage. At density 0.5 a draw of 16383 keeps the pixel and 16384
    // clears it.
    if (crt::rand() * (1.0 / 32767) >= density) out[i].alpha = 0;
  }
}

}  // namespace kelv
