// The system cursors (IDC_ARROW and friends): 32 x 32 black shapes with a white rim, in
// the plain style of the classic desktop.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gdi_internal.h"

namespace {

// Draws the picture and hot spot of a system cursor on request. SystemCursorPicture starts from a
// blank Canvas and picks the shape by id, then moves the pixels into the caller's CursorPicture.
// Shapes made of lines and triangles are drawn in black and then outlined by Rim, which must come
// after the last stroke to cover them all. Shapes stamped from character art bring their own white
// pixels and skip Rim. Nothing is kept between calls.
constexpr int kSize = 32;
// Rim compares pixels with this exact value, so a shape drawn in another colour would get no rim.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A kSize x kSize picture of 0xAARRGGBB pixels, stored row by row from the top. It starts as all
// 0, which is fully transparent and which Rim takes to mean "not drawn".
class Canvas {
 public:
  Canvas() : pixels_(kSize * kSize, 0u) {}

  void Set(int x, int y, uint32_t c = kBlack) {
    // Clipping here lets the drawing methods run past the edge without checks of their own.
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) pixels_[y * kSize + x] = c;
  }
  // Bresenham's line for any direction, with both end points drawn; equal end points give one
  // pixel.
  void Line(int x0, int y0, int x1, int y1) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      Set(x0, y0);
      if (x0 == x1 && y0 == y1) break;
      // Both tests need the error from before this step, so it is saved first. From (7, 7) to (25,
      // 25) the error starts at 0, both tests pass, and x and y advance together to (8, 8).
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // A filled triangle, by testing every pixel centre against its three edges.
  void Triangle(int ax, int ay, int bx, int by, int cx, int cy) {
    // The sign tells on which side of the line p-q the point lies; 0 is on the line.
    auto edge = [](int px, int py, int qx, int qy, int x, int y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        int e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y),
            e2 = edge(cx, cy, ax, ay, x, y);
        // Accepts either winding, which callers rely on: the corners of IDC_UPARROW run the
        // opposite way to those from Head. Pixels on an edge count as inside.
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) Set(x, y);
      }
    }
  }
  // Rows of 'X' (black), 'o' (white) and '.' (left alone), placed at (left, top).
  void Art(const char* const* rows, int count, int left, int top) {
    for (int r = 0; r < count; ++r) {
      // Each row ends at its terminator, so rows may differ in length.
      for (int c = 0; rows[r][c]; ++c) {
        if (rows[r][c] == 'X') Set(left + c, top + r, kBlack);
        if (rows[r][c] == 'o') Set(left + c, top + r, kWhite);
      }
    }
  }
  // Gives every black shape a one-pixel white rim on the transparent side.
  void Rim() {
    std::vector<uint32_t> out = pixels_;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // Black and white pixels already drawn keep their colour.
        if (pixels_[y * kSize + x] != 0) continue;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            // Diagonal neighbours count too, so corners are closed. Where a shape touches the
            // canvas edge there is no room for a rim on that side.
            if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize &&
                pixels_[ny * kSize + nx] == kBlack) {
              out[y * kSize + x] = kWhite;
            }
          }
        }
      }
    }
    pixels_ = out;
  }
  std::vector<uint32_t>& pixels() { return pixels_; }

 private:
  std::vector<uint32_t> pixels_;
};

constexpr const char* kArrow[] = {
    "X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......",
    "XooooX......", "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..",
    "XoooooXXXXX.", "XooXooX.....", "XoX.XooX....", "XX..XooX....", "X....XooX...",
    ".....XooX...", "......XooX..", "......XooX..", ".......XX...",
};

constexpr const char* kHourglass[] = {
    "XXXXXXXXXXX", "XoooooooooX", ".XoooooooX.", ".XoXoXoXoX.", "..XoXoXoX..",
    "...XoXoX...", "....XoX....", ".....X.....", "....XoX....", "...XoooX...",
    "..XoooooX..", ".XoooXoooX.", ".XooXoXooX.", "XoXoXoXoXoX", "XXXXXXXXXXX",
};

constexpr const char* kHand[] = {
    ".....XX.........", "....XooX........", "....XooX........", "....XooX........",
    "....XooX........", "....XooXXX......", "....XooXooXXX...", "....XooXooXooXX.",
    ".XX.XooXooXooXoX", "XooXXooooooooXoX", "XoooXooooooooooX", ".XooXooooooooooX",
    "..XoXooooooooooX", "..XooooooooooooX", "...XoooooooooooX", "...XooooooooooX.",
    "....XoooooooooX.", "....XooooooooX..", ".....XoooooooX..", ".....XoooooooX..",
    ".....XXXXXXXXX..",
};

constexpr const char* kQuestion[] = {
    ".XXXXX.", "XooooXX", "XoXXXoX", "XXX.XoX", "...XooX", "..XooX.",
    "..XoX..", "..XXX..", "..XoX..", "..XoX..", "..XXX..",
};

// Takes the row count from the array type, so adding or removing an art row needs no change at the
// calls.
template <size_t N>
constexpr int Rows(const char* const (&)[N]) {
  return static_cast<int>(N);
}

// An arrowhead with its tip at (x, y) pointing along (dx, dy), a unit step of the
// eight directions.
void Head(Canvas& c, int x, int y, int dx, int dy) {
  // For a tip at (28, 16) pointing right, the base centre is (23, 16) and the corners are (23, 20)
  // and (23, 12).
  int bx = x - 5 * dx, by = y - 5 * dy;  // centre of the base
  int px = -dy, py = dx;                 // across the shaft
  // A diagonal step is about 1.41 pixels long, so 3 steps reach about 4.2 pixels, close to the 4
  // of a straight head.
  int spread = (dx != 0 && dy != 0) ? 3 : 4;
  c.Triangle(x, y, bx + spread * px, by + spread * py, bx - spread * px, by - spread * py);
}

void DoubleArrow(Canvas& c, int x0, int y0, int x1, int y1) {
  // Reduces the direction to signs, so the line must be horizontal, vertical or exactly diagonal
  // for the heads to line up with it.
  int dx = (x1 > x0) - (x1 < x0), dy = (y1 > y0) - (y1 < y0);
  c.Line(x0, y0, x1, y1);
  Head(c, x1, y1, dx, dy);
  Head(c, x0, y0, -dx, -dy);
}

}  // namespace

namespace kelv::core {

bool SystemCursorPicture(unsigned id, CursorPicture* out) {
  Canvas c;
  // The centre is the default hot spot; cases whose point lies elsewhere override it.
  int hotX = 16, hotY = 16;
  switch (id) {
    case 32512:  // IDC_ARROW
      c.Art(kArrow, Rows(kArrow), 0, 0);
      hotX = hotY = 0;
      break;
    case 32513:  // IDC_IBEAM
      c.Line(16, 8, 16, 24);
      // The serifs leave out column 16, which forks the ends of the stem.
      c.Line(13, 7, 15, 7), c.Line(17, 7, 19, 7);
      c.Line(13, 25, 15, 25), c.Line(17, 25, 19, 25);
      c.Rim();
      break;
    case 32514:  // IDC_WAIT
      // The art is 11 x 15, so at (11, 9) its middle falls on (16, 16), the hot spot.
      c.Art(kHourglass, Rows(kHourglass), 11, 9);
      break;
    case 32515:  // IDC_CROSS
      c.Line(16, 5, 16, 27), c.Line(5, 16, 27, 16);
      c.Rim();
      break;
    case 32516:  // IDC_UPARROW
      c.Triangle(16, 4, 10, 12, 22, 12);
      // Three columns side by side make a shaft three pixels wide below the head.
      for (int x = 15; x <= 17; ++x) c.Line(x, 12, x, 28);
      c.Rim();
      hotY = 4;
      break;
    case 32640:  // IDC_SIZE
    case 32646:  // IDC_SIZEALL
      DoubleArrow(c, 16, 4, 16, 28);
      DoubleArrow(c, 4, 16, 28, 16);
      c.Rim();
      break;
    case 32641:  // IDC_ICON
      c.Line(8, 8, 24, 8), c.Line(24, 8, 24, 24), c.Line(24, 24, 8, 24), c.Line(8, 24, 8, 8);
      c.Rim();
      break;
    case 32642:  // IDC_SIZENWSE
      DoubleArrow(c, 7, 7, 25, 25);
      c.Rim();
      break;
    case 32643:  // IDC_SIZENESW
      DoubleArrow(c, 25, 7, 7, 25);
      c.Rim();
      break;
    case 32644:  // IDC_SIZEWE
      DoubleArrow(c, 4, 16, 28, 16);
      c.Rim();
      break;
    case 32645:  // IDC_SIZENS
      DoubleArrow(c, 16, 4, 16, 28);
      c.Rim();
      break;
    case 32648:  // IDC_NO
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
          double r = std::hypot(x - 16.0, y - 16.0);
          // Keeps pixels between 8 and 11 from the centre, which makes a ring.
          if (r >= 8.0 && r <= 11.0) c.Set(x, y);
        }
      }
      // Three lines shifted sideways thicken the slash. Their ends lie about 9.2 to 10.6 from the
      // centre, inside the ring, so they join it without sticking out.
      for (int d = -1; d <= 1; ++d) c.Line(9 + d, 9, 23 + d, 23);
      c.Rim();
      break;
    case 32649:  // IDC_HAND
      c.Art(kHand, Rows(kHand), 8, 4);
      // The top of the raised finger: column 5 of the first art row, placed at left 8 and top 4.
      hotX = 13, hotY = 4;
      break;
    case 32650:  // IDC_APPSTARTING
      c.Art(kArrow, Rows(kArrow), 0, 0);
      // Placed below and to the right of the arrow, clear of its pixels.
      c.Art(kHourglass, Rows(kHourglass), 16, 14);
      hotX = hotY = 0;
      break;
    case 32651:  // IDC_HELP
      c.Art(kArrow, Rows(kArrow), 0, 0);
      c.Art(kQuestion, Rows(kQuestion), 14, 4);
      hotX = hotY = 0;
      break;
    default:
      // Returns before out is touched, so the caller's picture stays as it was.
      return false;
  }
  out->width = kSize;
  out->height = kSize;
  out->hotX = hotX;
  out->hotY = hotY;
  out->pixels = std::move(c.pixels());
  return true;
}

}  // namespace kelv::core
