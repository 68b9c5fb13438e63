// The brush tips: their sizes under rotation, the round and rectangular coverage masks
// with hardness and opacity, and the density dither.
#pragma once

#include <cstdint>

#include "server/records.h"

namespace kelv {

// Degrees to radians as the brushes convert them: pi rounded to six decimals.
constexpr double kBrushRadiansPerDegree = 3.141593 / 180.0;

// The values a tip is made from, each already held to its range.
struct TipParameters {
  int32_t width = 1;  // 1..100 pixels
  int32_t height = 1;
  double opacity = 1.0;  // 0..1
  double density = 1.0;  // 0..1
  int32_t step = 1;      // 1..100
  bool lockSizes = true;
  double rotation = 0.0;  // 0..360 degrees
  double hardness = 0.0;  // 0..1
};

struct TipSize {
  int32_t width;
  int32_t height;
};

// The bounding box of the width x height tip turned by its rotation (truncated).
TipSize RotatedTipSize(const TipParameters& tip);
// The round tip: a disc (width = height) ignores the rotation.
TipSize RoundTipSize(const TipParameters& tip);

// Write the w x h mask (alpha = coverage scaled by the opacity, colour channels 0) and
// then apply the density dither. Nothing is written for w or h below 1.
void RenderRoundTip(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out);
void RenderRectangleTip(const TipParameters& tip, int32_t w, int32_t h, Pixel64* out);

// Clears the alpha of the pixels whose draw from the C runtime generator, seeded afresh
// with the same value every time, falls at or above the density; a single pixel and a
// density of 1 are left alone.
void ApplyDensityDither(double density, int32_t w, int32_t h, Pixel64* out);

// The seed of the density dither.
constexpr unsigned kDensitySeed = 0xA1B2C3D4u;

}  // namespace kelv
