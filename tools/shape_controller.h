// The shape drag controller's geometry: the key-flag filter and the drag step that turn a
// cursor position into the centre, signed width and height and rotation of a rotated
// shape (the rectangle, ellipse and polygon tools), plus the box the outlines fill.
#pragma once

#include <cstdint>

namespace kelv {

// The five shape settings, fixed point except the rotation (degrees; a positive angle
// turns the shape's x axis toward the canvas's +y axis).
struct ShapeGeometry {
  int32_t width = 819200;    // 50 pixels
  int32_t height = -819200;  // -50 pixels
  int32_t centerX = 0;
  int32_t centerY = 0;
  double rotation = 0.0;
};

// The shape's box in its own frame: left = centre - width / 2 (toward zero), right = left
// + width, likewise vertically; saturated to 32 bits.
struct ShapeBox {
  int32_t left, top, right, bottom;
};
ShapeBox BoxOf(const ShapeGeometry& g);

// The modifier masks of the group "Shape".
struct ShapeKeys {
  uint32_t move;
  uint32_t rotate;
  uint32_t center;
};

// The controller's state between events of one gesture.
class ShapeController {
 public:
  // What the drag step changed.
  struct StepResult {
    bool centerChanged = false;
    bool rotated = false;  // the rotation is a new value (range -360..360)
  };

  // Keys latched at a selection-mode button-down act as selection keys, not as rotate or
  // centre keys, until they are released and pressed again.
  uint32_t Filter(uint32_t flags, const ShapeKeys& keys);

  // The button-down's anchor and flags; selection: the tool's mode is selection.
  void Begin(int32_t x, int32_t y, uint32_t flags, bool selection, const ShapeKeys& keys);

  // One drag step at fixed point (x, y) with filtered flags f: updates g and the anchor.
  StepResult Step(ShapeGeometry& g, int32_t x, int32_t y, uint32_t f, const ShapeKeys& keys);

  void TakeRotateSnapshot(const ShapeGeometry& g) { rotateSnapshot_ = g; }
  void SetPreviousFlags(uint32_t flags) { previous_ = flags; }
  void SetAnchor(int32_t x, int32_t y) { anchor_[0] = x, anchor_[1] = y; }
  uint32_t previousFlags() const { return previous_; }
  uint32_t latchedFlags() const { return latched_; }
  const int32_t* anchor() const { return anchor_; }

 private:
  int32_t anchor_[2] = {0, 0};
  uint32_t previous_ = 0;
  uint32_t latched_ = 0;
  ShapeGeometry rotateSnapshot_;
};

// Degrees to radians as the shapes convert them.
constexpr double kShapeRadiansPerDegree = 3.141593 / 180.0;
constexpr double kShapeDegreesPerRadian = 57.29577319531843;

// A real truncated toward zero into 32 bits, saturating (NaN gives 0).
int32_t TruncSaturate(double v);
int32_t Saturate64(int64_t v);

}  // namespace kelv
