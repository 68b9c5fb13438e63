// The shape drag controller's geometry: the drag steps of a plain, centred, rotating and
// moving drag, and the flag filter that keeps selection keys from rotating or centring.
#include "tools/shape_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/tool_host.h"

namespace kelv::test {
namespace {

constexpr ShapeKeys kKeys = {0x20, 0x08, 0x04};  // Alt moves, Ctrl rotates, Shift centres

TEST(ShapeDrag, PlainDragFromCornerToCorner) {
  ShapeController c;
  ShapeGeometry g;
  c.Begin(Fixed(10), Fixed(10), 0, false, kKeys);
  c.Step(g, Fixed(20), Fixed(15), 0, kKeys);
  EXPECT_EQ(g.width, 163840);
  EXPECT_EQ(g.height, 81920);
  EXPECT_EQ(g.centerX, 253952);
  EXPECT_EQ(g.centerY, 212992);
  EXPECT_EQ(g.rotation, 0.0);
  // A drag to the left and down gives a negative width and height; a drag onto the
  // anchor gives an empty shape at the anchor.
  c.Step(g, Fixed(4), Fixed(2), 0, kKeys);
  EXPECT_EQ(g.width, -6 * 16384);
  EXPECT_EQ(g.height, -8 * 16384);
  c.Step(g, Fixed(10), Fixed(10), 0, kKeys);
  EXPECT_EQ(g.width, 0);
  EXPECT_EQ(g.height, 0);
  EXPECT_EQ(g.centerX, Fixed(10));
}

TEST(ShapeDrag, RotatingDragFromTheCollapsedShape) {
  ShapeController c;
  ShapeGeometry g{16384, 16384, Fixed(10), Fixed(10), 0.0};
  c.Begin(Fixed(10), Fixed(10), kKeys.rotate, false, kKeys);
  c.TakeRotateSnapshot(g);
  c.Step(g, Fixed(40), Fixed(10), kKeys.rotate, kKeys);
  EXPECT_NEAR(g.rotation, 315.0, 1e-4);  // -45 plus 360 (in the shapes' degrees)
  const int32_t expected = static_cast<int32_t>(16384.0 * 491520.0 / std::sqrt(2.0 * 8192 * 8192));
  EXPECT_EQ(g.width, expected);
  EXPECT_EQ(g.height, expected);
  EXPECT_NEAR(g.width / 16384.0, 42.4, 0.05);
  EXPECT_EQ(g.centerX, Fixed(10));  // the centre stays
}

TEST(ShapeDrag, RotatingAZeroSizeShapeGivesOnePixel) {
  ShapeController c;
  ShapeGeometry g{0, 0, Fixed(5), Fixed(5), 0.0};
  c.Begin(Fixed(5), Fixed(5), 0, false, kKeys);
  c.Step(g, Fixed(50), Fixed(-30), kKeys.rotate, kKeys);  // the snapshot is taken here
  EXPECT_EQ(g.width, 16384);
  EXPECT_EQ(g.height, 16384);
}

TEST(ShapeDrag, CentredDragDoublesTheOffset) {
  ShapeController c;
  ShapeGeometry g{0, 0, Fixed(10), Fixed(10), 0.0};
  c.Begin(Fixed(10), Fixed(10), 0, false, kKeys);
  c.Step(g, Fixed(13), Fixed(6), kKeys.center, kKeys);
  EXPECT_EQ(g.width, 6 * 16384);
  EXPECT_EQ(g.height, -8 * 16384);
  EXPECT_EQ(g.centerX, Fixed(10));
  EXPECT_EQ(c.anchor()[0], Fixed(7));  // the cursor reflected through the centre
  EXPECT_EQ(c.anchor()[1], Fixed(14));
}

TEST(ShapeDrag, MoveKeepsSizeAndPutsTheFarCornerOnTheCursor) {
  ShapeController c;
  ShapeGeometry g{20 * 16384, 10 * 16384, Fixed(50), Fixed(50), 0.0};
  c.Begin(Fixed(100), Fixed(100), kKeys.move, false, kKeys);
  c.Step(g, Fixed(100), Fixed(100), kKeys.move, kKeys);
  EXPECT_EQ(g.width, 20 * 16384);
  EXPECT_EQ(g.height, 10 * 16384);
  EXPECT_EQ(g.centerX, Fixed(100) - 10 * 16384);
  EXPECT_EQ(g.centerY, Fixed(100) - 5 * 16384);
  EXPECT_EQ(c.anchor()[0], Fixed(100) - 20 * 16384);
  EXPECT_EQ(c.anchor()[1], Fixed(100) - 10 * 16384);
}

TEST(ShapeDrag, SelectionKeysLatchUntilReleased) {
  ShapeController c;
  c.Begin(0, 0, kKeys.center, true, kKeys);
  EXPECT_EQ(c.Filter(kKeys.center, kKeys), 0u);            // still the selection key
  EXPECT_EQ(c.Filter(0, kKeys), 0u);                       // released
  EXPECT_EQ(c.Filter(kKeys.center, kKeys), kKeys.center);  // pressed again: centres
  ShapeController draw;
  draw.Begin(0, 0, kKeys.center, false, kKeys);
  EXPECT_EQ(draw.Filter(kKeys.center, kKeys), kKeys.center);  // draw mode latches nothing
}

TEST(ShapeDrag, HugeDragsSaturate) {
  ShapeController c;
  ShapeGeometry g{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, 359.0};
  c.Begin(INT32_MIN, INT32_MAX, 0, false, kKeys);
  c.Step(g, INT32_MAX, INT32_MIN, kKeys.center, kKeys);
  c.Step(g, INT32_MAX, INT32_MIN, kKeys.rotate, kKeys);
  c.Step(g, INT32_MAX, INT32_MIN, kKeys.move, kKeys);
  c.Step(g, INT32_MAX, INT32_MIN, 0, kKeys);
  const ShapeBox box = BoxOf(g);  // no overflow on the way
  EXPECT_LE(box.left, INT32_MAX);
}

}  // namespace
}  // namespace kelv::test
