// The shape drag controller's geometry.
#include "tools/shape_controller.h"

#include <cmath>
#include <initializer_list>

namespace kelv {
namespace {

// Turns a drag's cursor position into a shape's centre, signed size and rotation. Begin records
// the anchor and flags of the press, Filter strips modifier keys still latched from it, and Step
// applies one of four branches, tested in the order move, rotate, centre, plain. The plain branch
// measures from the anchor and the others rewrite it, so a plain drag can carry on from the shape
// they left.
constexpr bool Holds(uint32_t keys, uint32_t mask) {
  return mask != 0 && (keys & mask) == mask;
}

}  // namespace

int32_t TruncSaturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Saturate64(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

ShapeBox BoxOf(const ShapeGeometry& g) {
  const int64_t left = int64_t{g.centerX} - g.width / 2;
  const int64_t top = int64_t{g.centerY} - g.height / 2;
  return ShapeBox{Saturate64(left), Saturate64(top), Saturate64(left + g.width),
                  Saturate64(top + g.height)};
}

uint32_t ShapeController::Filter(uint32_t flags, const ShapeKeys& keys) {
  for (uint32_t mask : {keys.rotate, keys.center}) {
    if (!Holds(flags, mask)) {
      // With mask 4 latched, flags 5 come back as 1 until an event arrives without bit 4; that
      // event clears the latch, and a later 5 passes unchanged.
      latched_ &= ~mask;
    } else if (Holds(latched_, mask)) {
      flags &= ~mask;
    }
  }
  return flags;
}

void ShapeController::Begin(int32_t x, int32_t y, uint32_t flags, bool selection,
                            const ShapeKeys& keys) {
  anchor_[0] = x;
  anchor_[1] = y;
  previous_ = (keys.rotate != 0 || keys.center != 0) ? (flags & ~1u) : flags;
  latched_ = selection ? flags : 0;
}

ShapeController::StepResult ShapeController::Step(ShapeGeometry& g, int32_t x, int32_t y,
                                                  uint32_t f, const ShapeKeys& keys) {
  StepResult result;
  const double w = g.width, h = g.height;
  if (Holds(f, keys.move)) {
    // The far corner of the unchanged shape sits on the cursor.
    const double a = g.rotation * kShapeRadiansPerDegree;
    const double ca = std::cos(a), sa = std::sin(a);
    g.centerX = TruncSaturate(double(x) - std::trunc(std::trunc(w * ca - h * sa) * 0.5));
    g.centerY = TruncSaturate(double(y) - std::trunc(std::trunc(w * sa + h * ca) * 0.5));
    const double b = -a;
    // Turning the cursor by -a puts it in the shape's frame, where the opposite corner is one full
    // width and height away. Unrotated, with width 819200 and x 1000000, the centre becomes 590400
    // and the anchor 180800.
    const double u = x * std::cos(b) - y * std::sin(b), v = x * std::sin(b) + y * std::cos(b);
    anchor_[0] = TruncSaturate((u - w) * ca - (v - h) * sa);
    anchor_[1] = TruncSaturate((u - w) * sa + (v - h) * ca);
    result.centerChanged = true;
    return result;
  }
  if (Holds(f, keys.rotate)) {
    // Taken only on the step where the rotate key first appears, so later steps scale the same
    // shape and rounding does not build up. This relies on the caller storing the flags after each
    // step.
    if (!Holds(previous_, keys.rotate)) rotateSnapshot_ = g;
    const ShapeGeometry& s = rotateSnapshot_;
    const double dx = double(x) - g.centerX, dy = double(y) - g.centerY;
    const double theta1 = std::atan2(dy, dx);
    const double hw0 = s.width / 2, hh0 = s.height / 2;  // integer halves
    const double theta0 = std::atan2(hh0, hw0);
    const double r0 = std::sqrt(hw0 * hw0 + hh0 * hh0), r1 = std::sqrt(dx * dx + dy * dy);
    // The halves are integers, so a tiny snapshot can have radius 0, which cannot be divided by.
    if (r0 > 0.000001) {
      g.width = TruncSaturate(s.width * r1 / r0);
      g.height = TruncSaturate(s.height * r1 / r0);
    } else {
      g.width = g.height = 16384;  // one pixel
    }
    // A square snapshot has its corner at 45 degrees; a cursor straight to the right of the centre
    // gives 0 - 45, stored as 315.
    double rotation = (theta1 - theta0) * kShapeDegreesPerRadian;
    if (rotation < 0) rotation += 360.0;
    g.rotation = rotation;
    result.rotated = true;
    // The anchor is the corner opposite the cursor.
    const double phi = (rotation + 180.0) * kShapeRadiansPerDegree;
    const double aw = double(g.width) - g.width / 2, ah = double(g.height) - g.height / 2;
    anchor_[0] = TruncSaturate(g.centerX + aw * std::cos(phi) - ah * std::sin(phi));
    anchor_[1] = TruncSaturate(g.centerY + aw * std::sin(phi) + ah * std::cos(phi));
    return result;
  }
  const double t = -g.rotation * kShapeRadiansPerDegree;
  const double ct = std::cos(t), st = std::sin(t);
  if (Holds(f, keys.center)) {
    const double ex = double(x) - g.centerX, ey = double(y) - g.centerY;
    const double u = ct * ex - st * ey, v = ct * ey + st * ex;
    g.width = TruncSaturate(u - (-u));
    g.height = TruncSaturate(v - (-v));
    // The anchor is the cursor reflected through the centre.
    const double bx = std::cos(-t) * u - std::sin(-t) * v;
    const double by = std::cos(-t) * v + std::sin(-t) * u;
    anchor_[0] = TruncSaturate(g.centerX - bx);
    anchor_[1] = TruncSaturate(g.centerY - by);
    return result;
  }
  const double ex = double(x) - anchor_[0], ey = double(y) - anchor_[1];
  g.width = TruncSaturate(ct * ex - st * ey);
  g.height = TruncSaturate(ct * ey + st * ex);
  // The midpoint of the diagonal is the centre at any rotation. Unrotated, anchor 100 and cursor
  // 40 give width -60 and centre 70.
  g.centerX = Saturate64(int64_t{anchor_[0]} + (int64_t{x} - anchor_[0]) / 2);
  g.centerY = Saturate64(int64_t{anchor_[1]} + (int64_t{y} - anchor_[1]) / 2);
  result.centerChanged = true;
  return result;
}

}  // namespace kelv
