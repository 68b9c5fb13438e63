// The brush stroke rasterizer: walks the segments of a host path in whole-pixel or
// sixteenth-pixel steps, thins the dabs by the brush's step and hands each dab to the
// canvas.
#pragma once

#include <array>
#include <cstdint>

#include "server/host_interfaces.h"

namespace kelv {

// "No dab placed yet" for the last dab position.
constexpr int32_t kNoDabYet = -2000000000;

// A dab candidate: the pixel under the walk and its coverage.
struct DabCandidate {
  int32_t x;
  int32_t y;
  uint32_t coverage;
};

// The deposit of one sub-pixel point into the 3 x 3 window: for each of the 16 x 16
// sub-positions (fy * 16 + fx) the nine cells (column + 3 * row).
using DepositTable = std::array<std::array<uint16_t, 9>, 256>;
// Built from a footprint of 65 % of a pixel and a strength of 100 %.
const DepositTable& BrushDepositTable();

// How one segment is walked.
enum class StrokeStepping { kPixel, kSubPixel };

// Receives the dab candidates of a walk in order.
class DabSink {
 public:
  virtual void Candidate(const DabCandidate& candidate) = 0;

 protected:
  ~DabSink() = default;
};

// Hands sink every dab candidate of the segment p0 -> p1 in walk order: pixel stepping
// with coverage 65535, sub-pixel stepping through the 3 x 3 accumulator.
void WalkSegment(const int32_t p0[2], const int32_t p1[2], StrokeStepping stepping, DabSink& sink);

// The stroke's part of the brush: its tip and buffers, the step and the last dab.
struct StrokeTip {
  int32_t width;
  int32_t height;
  const Pixel64* mask;  // width x height, rendered
  Pixel64* dab;         // width x height, scratch
  int32_t step;         // 1..100
  int32_t lastX = kNoDabYet;
  int32_t lastY = kNoDabYet;
};

// The pixel bounding box of every segment of the path ([left, right) x [top, bottom));
// false when the path has none.
bool StrokePathBounds(ICanvasServices* services, int32_t path, RECT* box);

// Steps 4 to 9 of a stroke: walks every segment of the path, places dabs through
// CompositeMask (bounds = the whole stroke's), reports progress after each segment and
// stops at a negative answer, which it returns. *changed grows by every dab placed.
HRESULT WalkStroke(IBitmapCanvas* canvas, ICanvasServices* services, int32_t path, bool antialias,
                   const RECT& bounds, StrokeTip& tip, RECT* changed);

// Unions r into *into (an empty rectangle takes r as it is).
void UnionRect(RECT* into, const RECT& r);

}  // namespace kelv
