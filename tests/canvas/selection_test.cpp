// The host's coverage-mask selection and its ISelectionMask operations.
#include "host/selection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/guarded_buffer.h"

namespace kelv::host {
namespace {

// RECT is a plain Windows struct without operator==, so the tests compare its edges here.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SelectionTest, RectangleIsClippedAndFull) {
  // Right and bottom are exclusive. On the 6 by 5 canvas, columns -2 to 2 are cut to 0 to 2 and
  // rows 1 to 8 to 1 to 4, so the bounds become {0, 1, 3, 5}.
  const Selection s = Selection::Rectangle(6, 5, RECT{-2, 1, 3, 9});
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(s.at(x, y), (x < 3 && y >= 1) ? 255 : 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(SameRect(s.Bounds(), RECT{0, 1, 3, 5}));
  EXPECT_TRUE(s.active());
  EXPECT_EQ(s.at(-1, 2), 0);
  EXPECT_EQ(s.at(6, 2), 0);
}

TEST(SelectionTest, EllipseIsFullInsideEmptyOutsideAndSymmetric) {
  const Selection s = Selection::Ellipse(40, 30, RECT{5, 5, 35, 25});
  EXPECT_EQ(s.at(20, 15), 255);
  EXPECT_EQ(s.at(6, 6), 0);  // the corner of the rectangle lies outside
  EXPECT_EQ(s.at(4, 15), 0);
  int partial = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // The rectangle leaves 5 pixels free on every side, so the ellipse is centred and column x
      // mirrors to 39 - x, row y to 29 - y.
      EXPECT_EQ(s.at(x, y), s.at(39 - x, y)) << x << "," << y;
      EXPECT_EQ(s.at(x, y), s.at(x, 29 - y)) << x << "," << y;
      if (s.at(x, y) != 0 && s.at(x, y) != 255) ++partial;
    }
  }
  EXPECT_GT(partial, 0);  // a soft edge
  EXPECT_TRUE(SameRect(s.Bounds(), RECT{5, 5, 35, 25}));
  // The covered area is close to pi * a * b.
  double area = 0;
  // Each coverage byte counts as a fraction of a pixel, so the soft edge adds its share; the sum
  // should be near 471.2.
  for (uint8_t v : s.mask()) area += v / 255.0;
  EXPECT_NEAR(area, 3.14159265 * 15 * 10, 3.0);
}

TEST(SelectionTest, EmptyShapesSelectNothing) {
  EXPECT_TRUE(SameRect(Selection::Ellipse(10, 10, RECT{3, 3, 3, 8}).Bounds(), RECT{0, 0, 0, 0}));
  EXPECT_TRUE(
      SameRect(Selection::Rectangle(10, 10, RECT{20, 20, 30, 30}).Bounds(), RECT{0, 0, 0, 0}));
  EXPECT_TRUE(SameRect(Selection(0, 0).Bounds(), RECT{0, 0, 0, 0}));
}

TEST(SelectionTest, MasksFromPictures) {
  Image picture(3, 1);
  picture.at(0, 0) = Pixel64{0, 0, 0, 65535};
  picture.at(1, 0) = Pixel64{65535, 65535, 65535, 65535};
  picture.at(2, 0) = Pixel64{0, 0, 65535, 65535};  // pure red
  // Every pixel is opaque here, so coverage comes from the brightness.
  Selection grey = Selection::FromMaskImage(picture);
  EXPECT_EQ(grey.at(0, 0), 0);
  EXPECT_EQ(grey.at(1, 0), 255);
  // Red weighs 299 in 1000, rounded to nearest: 76745 / 1000 gives 76.
  EXPECT_EQ(grey.at(2, 0), (299 * 255 + 500) / 1000);
  // 32896 is 128 * 257, so it narrows to exactly 128.
  picture.at(2, 0).alpha = 32896;  // one pixel not opaque: alpha is the coverage
  Selection alpha = Selection::FromMaskImage(picture);
  // The black pixel gave 0 as grey but is opaque, so it now counts as fully covered.
  EXPECT_EQ(alpha.at(0, 0), 255);
  EXPECT_EQ(alpha.at(2, 0), 128);
  EXPECT_EQ(Selection::FromAlpha(picture).at(2, 0), 128);
  EXPECT_EQ(Selection::FromGrey(picture).at(1, 0), 255);
}

TEST(SelectionTest, GetMaskReadsZeroOutsideAndFillsOnlyTheRectangle) {
  Selection s(3, 2);
  s.set(0, 0, 10);
  s.set(2, 1, 200);
  // The request spans columns -1 to 3 and rows -1 to 1, hence 5 by 3 pixels, a border of them
  // outside the mask.
  test::GuardedBuffer<Pixel32> buffer(5 * 3, 0, 1);
  PixelRequest request{-1, -1, 4, 2, kPixelFormat32, buffer.data()};
  ASSERT_EQ(s.GetMask(&request), S_OK);
  // Requests count y upward from the bottom row: canvas y is picture row 1 - y.
  for (int32_t y = -1; y < 2; ++y) {
    for (int32_t x = -1; x < 4; ++x) {
      const Pixel32& p = buffer[(y + 1) * 5 + (x + 1)];
      EXPECT_EQ(p.alpha, s.at(x, 1 - y)) << x << "," << y;
      EXPECT_EQ(p.blue, 0);
    }
  }
  EXPECT_TRUE(buffer.GuardsIntact());

  std::vector<Pixel64> wide(1);
  PixelRequest request64{2, 0, 3, 1, kPixelFormat64, wide.data()};  // picture row 1
  ASSERT_EQ(s.GetMask(&request64), S_OK);
  // Multiplying by 257 widens 8 bits to 16, taking 255 to 65535; 200 becomes 51400.
  EXPECT_EQ(wide[0].alpha, 200 * 257);

  PixelRequest reversed{2, 0, 1, 1, kPixelFormat32, buffer.data()};
  EXPECT_EQ(s.GetMask(&reversed), E_INVALIDARG);
  PixelRequest noBuffer{0, 0, 1, 1, kPixelFormat32, nullptr};
  EXPECT_EQ(s.GetMask(&noBuffer), E_INVALIDARG);
}

TEST(SelectionTest, PutMaskReplacesTheRectangleClipped) {
  Selection s(3, 3);
  // Only the alpha, 77, ends up as coverage.
  std::vector<Pixel32> rows(4 * 2, Pixel32{1, 2, 3, 77});
  PixelRequest request{-1, 1, 3, 3, kPixelFormat32, rows.data()};
  ASSERT_EQ(s.PutMask(&request, 1000), S_OK);
  // Canvas rows 1 and 2 are the picture's rows 1 and 0.
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(s.at(x, y), y <= 1 ? 77 : 0) << x << "," << y;
  }
  EXPECT_EQ(s.PutMask(&request, 1003), E_INVALIDARG);
  RECT bounds{-1, -1, -1, -1};
  ASSERT_EQ(s.GetBounds(&bounds), S_OK);
  // GetBounds answers in canvas rows counted from the bottom, unlike Bounds(): picture rows 0 and
  // 1 are canvas rows 2 and 1.
  EXPECT_TRUE(SameRect(bounds, RECT{0, 1, 3, 3}));
  EXPECT_EQ(s.GetBounds(nullptr), E_POINTER);
}

TEST(SelectionTest, ActivityAndProgress) {
  Selection everything = Selection::Everything(4, 4);
  // Selecting everything counts as no active selection, though the mask is full; a new, empty mask
  // below is active.
  EXPECT_EQ(everything.IsActive(), 0);
  EXPECT_EQ(everything.at(3, 3), 255);
  EXPECT_TRUE(SameRect(everything.Bounds(), RECT{0, 0, 4, 4}));
  Selection s(2, 2);
  EXPECT_NE(s.IsActive(), 0);
  EXPECT_EQ(s.Progress(0.5f), S_OK);
  // Without a handler Progress succeeds; a handler returning false turns it into a failure code,
  // as 0.75 does here.
  s.SetProgressHandler([](float f) { return f < 0.5f; });
  EXPECT_EQ(s.Progress(0.25f), S_OK);
  EXPECT_LT(s.Progress(0.75f), 0);
}

}  // namespace
}  // namespace kelv::host
