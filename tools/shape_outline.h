// Placing points of an outline given relative to a box's centre, rotated about it, and
// appending them to a canvas path; shared by the rectangle, ellipse and polygon outlines.
#pragma once

#include <cmath>
#include <cstdint>

#include "server/host_interfaces.h"
#include "tools/shape_controller.h"

namespace kelv {

// P(X, Y) = (cx + trunc(X cos t - Y sin t), cy + trunc(X sin t + Y cos t)), saturated.
struct RotatedFrame {
  int64_t cx, cy;
  double c, s;

  void Place(double x, double y, int32_t out[2]) const {
    out[0] = Saturate64(cx + TruncSaturate(x * c - y * s));
    out[1] = Saturate64(cy + TruncSaturate(x * s + y * c));
  }
};

// Appends the line P(a) -> P(b).
inline void AddPlacedLine(ICanvasServices* services, int32_t& path, const RotatedFrame& frame,
                          double ax, double ay, double bx, double by) {
  int32_t p0[2], p1[2];
  frame.Place(ax, ay, p0);
  frame.Place(bx, by, p1);
  services->AddLine(&path, p0, p1);
}

// Appends the cubic P(a), P(b), P(c), P(d).
inline void AddPlacedBezier(ICanvasServices* services, int32_t& path, const RotatedFrame& frame,
                            const double (&points)[4][2]) {
  int32_t p[4][2];
  for (int i = 0; i < 4; ++i) frame.Place(points[i][0], points[i][1], p[i]);
  services->AddBezier(&path, p[0], p[1], p[2], p[3]);
}

}  // namespace kelv
