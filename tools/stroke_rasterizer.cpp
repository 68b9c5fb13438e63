// The brush stroke rasterizer.
#include "tools/stroke_rasterizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kelv {

namespace {

// The 3 x 3 window of 16-bit coverages centred on pixel (cx, cy), and the last-in
// first-out queue of the cells it has let go of.
class Accumulator {
 public:
  Accumulator(int32_t cx, int32_t cy) : cx_(cx), cy_(cy) {}

  // Moves the centre to (x, y) one pixel at a time, horizontally first; every nonzero
  // cell that leaves the window is queued at its pixel.
  void MoveTo(int32_t x, int32_t y) {
    while (cx_ < x) ShiftRight();
    while (cx_ > x) ShiftLeft();
    while (cy_ < y) ShiftDown();
    while (cy_ > y) ShiftUp();
  }
  // Adds a deposit to the nine cells, saturating.
  void Add(const std::array<uint16_t, 9>& deposit) {
    for (int k = 0; k < 9; ++k) {
      const uint32_t sum = uint32_t{cells_[k]} + deposit[k];
      cells_[k] = static_cast<uint16_t>(sum > 65535 ? 65535 : sum);
    }
  }
  // Lets go of every cell: three moves to the right.
  void Flush() {
    for (int i = 0; i < 3; ++i) ShiftRight();
  }
  bool HasQueued() const { return queued_ > 0; }
  DabCandidate Pop() { return queue_[--queued_]; }

 private:
  uint16_t& Cell(int column, int row) { return cells_[column + 3 * row]; }
  void Queue(int32_t x, int32_t y, uint16_t coverage) {
    if (coverage != 0 && queued_ < kQueueSize) queue_[queued_++] = DabCandidate{x, y, coverage};
  }
  void ShiftRight() {
    for (int row = 0; row < 3; ++row) {
      Queue(cx_ - 1, cy_ - 1 + row, Cell(0, row));
      Cell(0, row) = Cell(1, row);
      Cell(1, row) = Cell(2, row);
      Cell(2, row) = 0;
    }
    ++cx_;
  }
  void ShiftLeft() {
    for (int row = 0; row < 3; ++row) {
      Queue(cx_ + 1, cy_ - 1 + row, Cell(2, row));
      Cell(2, row) = Cell(1, row);
      Cell(1, row) = Cell(0, row);
      Cell(0, row) = 0;
    }
    --cx_;
  }
  void ShiftDown() {
    for (int column = 0; column < 3; ++column) {
      Queue(cx_ - 1 + column, cy_ - 1, Cell(column, 0));
      Cell(column, 0) = Cell(column, 1);
      Cell(column, 1) = Cell(column, 2);
      Cell(column, 2) = 0;
    }
    ++cy_;
  }
  void ShiftUp() {
    for (int column = 0; column < 3; ++column) {
      Queue(cx_ - 1 + column, cy_ + 1, Cell(column, 2));
      Cell(column, 2) = Cell(column, 1);
      Cell(column, 1) = Cell(column, 0);
      Cell(column, 0) = 0;
    }
    --cy_;
  }

  // A move lets go of at most one column and one row; a flush of all nine cells.
  static constexpr int kQueueSize = 9;
  int32_t cx_;
  int32_t cy_;
  uint16_t cells_[9] = {};
  DabCandidate queue_[kQueueSize] = {};
  int queued_ = 0;
};

// Pixel index and sub-pixel offset (0..15) of a fixed-point coordinate.
inline int32_t PixelOf(int64_t v) {
  return static_cast<int32_t>(v >> 14);
}
inline int SixteenthOf(int64_t v) {
  return static_cast<int>(((v & 16383) * 16) >> 14);
}

}  // namespace

void WalkSegment(const int32_t p0[2], const int32_t p1[2], StrokeStepping stepping, DabSink& sink) {
  // Coordinates are widened so that p0 - step cannot overflow at the ends of the range.
  const int64_t x0 = p0[0], y0 = p0[1], x1 = p1[0], y1 = p1[1];
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool same = dx == 0 && dy == 0;
  int64_t px, py, sx, sy, counter;
  if (stepping == StrokeStepping::kSubPixel) {
    const int64_t nx = std::llabs((x1 >> 10) - (x0 >> 10));
    const int64_t ny = std::llabs((y1 >> 10) - (y0 >> 10));
    const int64_t n = nx > ny ? nx : ny;
    if (n == 0 && same) {
      stepping = StrokeStepping::kPixel;  // a dot: one dab at p1
      px = x0, py = y0, sx = sy = 0, counter = 1;
    } else if (n > 0) {
      sx = dx / n, sy = dy / n;
      px = x0 - sx, py = y0 - sy, counter = n + 2;
    } else {
      sx = dx / 16, sy = dy / 16;
      px = x0 - dx, py = y0 - dy, counter = 2;
    }
  } else {
    const int64_t nx = std::llabs((x1 >> 14) - (x0 >> 14));
    const int64_t ny = std::llabs((y1 >> 14) - (y0 >> 14));
    const int64_t n = nx > ny ? nx : ny;
    if (n > 0) {
      sx = dx / n, sy = dy / n;
      px = x0 - sx, py = y0 - sy, counter = n + 2;
    } else if (same) {
      px = x0, py = y0, sx = sy = 0, counter = 1;
    } else {
      sx = dx, sy = dy;
      px = x0 - dx, py = y0 - dy, counter = 2;
    }
  }

  if (stepping == StrokeStepping::kPixel) {
    // p0, p0 + step, ..., p0 + n * step, then p1 itself.
    for (; counter >= 1; --counter) {
      if (counter == 1) {
        px = x1, py = y1;
      } else {
        px += sx, py += sy;
      }
      sink.Candidate(DabCandidate{PixelOf(px), PixelOf(py), 65535u});
    }
    return;
  }

  // The window starts centred on the pixel of the walk's start, empty.
  const DepositTable& table = BrushDepositTable();
  Accumulator window(PixelOf(px), PixelOf(py));
  for (;;) {
    while (window.HasQueued()) sink.Candidate(window.Pop());
    if (counter > 0) {
      px += sx, py += sy;
      --counter;
      window.MoveTo(PixelOf(px), PixelOf(py));
      window.Add(table[SixteenthOf(py) * 16 + SixteenthOf(px)]);
    } else if (counter == 0) {
      window.Flush();
      counter = -1;
    } else {
      break;
    }
  }
}

const DepositTable& BrushDepositTable() {
  // Half-width of the footprint in sixteenths: 65 % of a pixel across.
  static const DepositTable table = [] {
    constexpr int kFootprint = 65, kStrength = 100;
    constexpr int b = kFootprint * 16 / 100;
    auto overlap = [](int lo, int hi, int cellLo, int cellHi) {
      return std::max(0, std::min(hi, cellHi) - std::max(lo, cellLo));
    };
    DepositTable t{};
    for (int fy = 0; fy < 16; ++fy) {
      for (int fx = 0; fx < 16; ++fx) {
        for (int ky = 0; ky < 3; ++ky) {
          for (int kx = 0; kx < 3; ++kx) {
            const int ox = overlap(fx + 16 - b, fx + 16 + b, 16 * kx, 16 * kx + 16);
            const int oy = overlap(fy + 16 - b, fy + 16 + b, 16 * ky, 16 * ky + 16);
            const int area = ox * oy * 65535 / 256;
            t[fy * 16 + fx][kx + 3 * ky] = static_cast<uint16_t>(area * kStrength / 1600);
          }
        }
      }
    }
    return t;
  }();
  return table;
}

void UnionRect(RECT* into, const RECT& r) {
  if (into->right <= into->left || into->bottom <= into->top) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

bool StrokePathBounds(ICanvasServices* services, int32_t path, RECT* box) {
  int32_t index = 0;
  int32_t p0[2], p1[2];
  bool any = false;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  while (services->GetSegment(path, &index, p0, p1) == 0) {
    for (const int32_t* p : {p0, p1}) {
      const int32_t x = p[0] >> 14, y = p[1] >> 14;
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
      }
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  if (any) *box = RECT{minX, minY, maxX + 1, maxY + 1};
  return any;
}

namespace {

// Thins the candidates by the step, places each dab and hands it to the canvas.
class DabPlacer final : public DabSink {
 public:
  DabPlacer(IBitmapCanvas* canvas, const RECT& bounds, StrokeTip& tip, RECT* changed)
      : canvas_(canvas), bounds_(bounds), tip_(tip), changed_(changed) {}

  void Candidate(const DabCandidate& c) override {
    uint32_t q = c.coverage;
    if (tip_.step <= 1) {
      if (q == 0) return;
    } else {
      // Only well covered pixels carry a dab, and only at least a step from the last.
      if (q <= 32800) return;
      const int64_t ddx = int64_t{tip_.lastX} - c.x, ddy = int64_t{tip_.lastY} - c.y;
      const int64_t step = tip_.step;
      if (std::llabs(ddx) < step && std::llabs(ddy) < step && ddx * ddx + ddy * ddy < step * step) {
        return;
      }
      tip_.lastX = c.x;
      tip_.lastY = c.y;
      q = 65535;
    }
    const int32_t left = c.x - tip_.width / 2, top = c.y - tip_.height / 2;
    const RECT r{left, top, left + tip_.width, top + tip_.height};
    UnionRect(changed_, r);
    const size_t count = static_cast<size_t>(tip_.width) * static_cast<size_t>(tip_.height);
    if (q == 65535) {
      std::memcpy(tip_.dab, tip_.mask, count * sizeof(Pixel64));
    } else {
      for (size_t i = 0; i < count; ++i) {
        tip_.dab[i] = Pixel64{0, 0, 0, static_cast<uint16_t>(tip_.mask[i].alpha * q / 65535u)};
      }
    }
    FilterRegion region{};
    region.left = r.left;
    region.top = r.top;
    region.right = r.right;
    region.bottom = r.bottom;
    region.format = kPixelFormat64;
    region.pixels = tip_.dab;
    region.boundsLeft = bounds_.left;
    region.boundsTop = bounds_.top;
    region.boundsRight = bounds_.right;
    region.boundsBottom = bounds_.bottom;
    region.scale = 1.0;
    region.resultCode = kResultPaint;
    canvas_->CompositeMask(&region);  // the result is not the brush's concern
  }

 private:
  IBitmapCanvas* canvas_;
  RECT bounds_;
  StrokeTip& tip_;
  RECT* changed_;
};

}  // namespace

HRESULT WalkStroke(IBitmapCanvas* canvas, ICanvasServices* services, int32_t path, bool antialias,
                   const RECT& bounds, StrokeTip& tip, RECT* changed) {
  int32_t count = 1;
  services->GetSegmentCount(path, &count);
  const float total = static_cast<float>(std::max(count, 1));
  const StrokeStepping stepping = antialias ? StrokeStepping::kSubPixel : StrokeStepping::kPixel;
  DabPlacer placer(canvas, bounds, tip, changed);
  int32_t index = 0;
  int32_t p0[2], p1[2];
  for (int32_t k = 0; services->GetSegment(path, &index, p0, p1) == 0; ++k) {
    WalkSegment(p0, p1, stepping, placer);
    const HRESULT answer = canvas->Progress(static_cast<float>(k) / total);
    if (answer < 0) return answer;
  }
  return S_OK;
}

}  // namespace kelv
