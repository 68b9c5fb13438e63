// Nonzero anti-aliased fill by accumulated signed areas: every edge piece inside a pixel
// row adds, to the cell it crosses, the part of its height times the share of the cell
// to its right, and the rest to the next cell; a running sum along the row then gives
// each pixel the winding-weighted area enclosed in it.
#include "host/path_fill.h"

#include <algorithm>
#include <cmath>

namespace kelv::host {
namespace {

constexpr int32_t kBandRows = 64;
constexpr double kUnit = 16384.0;

struct Edge {
  double x0, y0, x1, y1;  // pixels, relative to the fill's left and top
};

// Accumulates the edges of one band of rows [top, top + rows) in cells of width + 2 per
// row (the two past the right edge take what lies at or beyond it).
class BandAccumulator {
 public:
  BandAccumulator(int32_t width, int32_t rows)
      : width_(width),
        stride_(width + 2),
        cells_(static_cast<size_t>(stride_) * rows, 0.0f),
        touched_(static_cast<size_t>(rows)) {}

  // Cells are cleared as Resolve reads them, so a band starts clean.
  void Reset(int32_t top, int32_t rows) {
    top_ = top;
    rows_ = rows;
  }

  // An edge whose x lies within [0, width] (ClipAndAdd splits the others).
  void Add(const Edge& e) {
    if (e.y0 == e.y1) return;
    const double direction = e.y0 < e.y1 ? 1.0 : -1.0;
    const double ya = std::max(std::min(e.y0, e.y1), double(top_));
    const double yb = std::min(std::max(e.y0, e.y1), double(top_ + rows_));
    if (ya >= yb) return;
    const double dxdy = (e.x1 - e.x0) / (e.y1 - e.y0);
    const int32_t first = static_cast<int32_t>(std::floor(ya));
    const int32_t last = static_cast<int32_t>(std::ceil(yb));
    for (int32_t row = first; row < last; ++row) {
      const double r0 = std::max(ya, double(row)), r1 = std::min(yb, double(row + 1));
      if (r1 <= r0) continue;
      double xa = Clamp(e.x0 + (r0 - e.y0) * dxdy), xb = Clamp(e.x0 + (r1 - e.y0) * dxdy);
      if (xa > xb) std::swap(xa, xb);
      AddPiece(row - top_, xa, xb, (r1 - r0) * direction);
    }
  }

  // Splits an edge at x = 0 and x = width: a part on the left becomes the vertical edge
  // at 0 over the same rows (it covers the whole row to its right), a part on the right
  // the vertical edge at width (it covers nothing inside).
  void ClipAndAdd(const Edge& e) {
    double cuts[4] = {0.0, 1.0, 1.0, 1.0};
    int n = 1;
    for (double bound : {0.0, double(width_)}) {
      if ((e.x0 < bound) != (e.x1 < bound) && e.x0 != e.x1) {
        cuts[n++] = (bound - e.x0) / (e.x1 - e.x0);
      }
    }
    if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[n] = 1.0;
    for (int i = 0; i < n; ++i) {
      const double t0 = cuts[i], t1 = cuts[i + 1];
      if (t1 <= t0) continue;
      Edge piece{e.x0 + (e.x1 - e.x0) * t0, e.y0 + (e.y1 - e.y0) * t0, e.x0 + (e.x1 - e.x0) * t1,
                 e.y0 + (e.y1 - e.y0) * t1};
      const double middle = 0.5 * (piece.x0 + piece.x1);
      if (middle <= 0.0) piece.x0 = piece.x1 = 0.0;
      if (middle >= width_) piece.x0 = piece.x1 = width_;
      Add(piece);
    }
  }

  // Running sums along each row into coverage (width per row); true when any is nonzero.
  // Only the cells edges touched change the sum, so the runs between them are constant.
  bool Resolve(std::vector<float>& coverage) {
    bool anyTouched = false;
    for (int32_t row = 0; row < rows_; ++row) anyTouched = anyTouched || !touched_[row].empty();
    if (!anyTouched) return false;
    bool any = false;
    coverage.resize(static_cast<size_t>(width_) * rows_);
    for (int32_t row = 0; row < rows_; ++row) {
      float* cells = &cells_[static_cast<size_t>(row) * stride_];
      float* out = &coverage[static_cast<size_t>(row) * width_];
      std::vector<int32_t>& touched = touched_[row];
      std::sort(touched.begin(), touched.end());
      touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
      double sum = 0.0;
      float level = 0.0f;
      int32_t x = 0;
      for (int32_t t : touched) {
        if (t < width_) {
          std::fill(out + x, out + t, level);
          sum += cells[t];
          level = Level(sum);
          out[t] = level;
          any = any || level > 0.0f;
          x = t + 1;
        }
        cells[t] = 0.0f;
      }
      std::fill(out + x, out + width_, level);
      any = any || (x < width_ && level > 0.0f);
      touched.clear();
    }
    return any;
  }

 private:
  double Clamp(double x) const { return std::clamp(x, 0.0, double(width_)); }

  // |winding-weighted area|, at most 1; what is left of rounding counts as none.
  static float Level(double sum) {
    const float c = static_cast<float>(std::min(std::fabs(sum), 1.0));
    return c < 1e-6f ? 0.0f : c;
  }

  // The part of an edge inside one row, x from xa to xb (xa <= xb), of signed height h:
  // each cell it crosses gets its share of h weighted by the part of the cell to its
  // right, the following cell the rest.
  void AddPiece(int32_t row, double xa, double xb, double h) {
    float* cells = &cells_[static_cast<size_t>(row) * stride_];
    std::vector<int32_t>& touched = touched_[static_cast<size_t>(row)];
    const int32_t ia = static_cast<int32_t>(std::floor(xa));
    const int32_t ib = static_cast<int32_t>(std::floor(xb));
    if (ia >= ib || xb - xa < 1e-12) {
      const double mean = 0.5 * (xa + xb) - ia;
      cells[ia] += static_cast<float>(h * (1.0 - mean));
      cells[ia + 1] += static_cast<float>(h * mean);
      touched.push_back(ia);
      touched.push_back(ia + 1);
      return;
    }
    const double perX = h / (xb - xa);
    for (int32_t c = ia; c <= ib; ++c) {
      const double u0 = std::max(xa, double(c)), u1 = std::min(xb, double(c + 1));
      if (u1 <= u0) continue;
      const double share = perX * (u1 - u0);
      const double mean = 0.5 * (u0 + u1) - c;
      cells[c] += static_cast<float>(share * (1.0 - mean));
      cells[c + 1] += static_cast<float>(share * mean);
      touched.push_back(c);
      touched.push_back(c + 1);
    }
  }

  int32_t width_;
  int32_t stride_;
  int32_t top_ = 0;
  int32_t rows_ = 0;
  std::vector<float> cells_;
  std::vector<std::vector<int32_t>> touched_;  // per row, the cells written since Resolve
};

bool Empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

std::vector<PathSegment> ClosedContours(const std::vector<PathSegment>& segments) {
  std::vector<PathSegment> out;
  out.reserve(segments.size() + 1);
  size_t start = 0;
  auto close = [&](size_t end) {
    if (end == start) return;
    const PathSegment& first = segments[start];
    const PathSegment& last = segments[end - 1];
    if (last.p1[0] != first.p0[0] || last.p1[1] != first.p0[1]) {
      out.push_back(PathSegment{{last.p1[0], last.p1[1]}, {first.p0[0], first.p0[1]}});
    }
  };
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > start && (segments[i].p0[0] != segments[i - 1].p1[0] ||
                      segments[i].p0[1] != segments[i - 1].p1[1])) {
      close(i);
      start = i;
    }
    out.push_back(segments[i]);
  }
  close(segments.size());
  return out;
}

RECT SegmentBounds(const std::vector<PathSegment>& segments) {
  if (segments.empty()) return RECT{0, 0, 0, 0};
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const PathSegment& s : segments) {
    for (const int32_t* p : {s.p0, s.p1}) {
      left = std::min(left, p[0] >> 14);
      top = std::min(top, p[1] >> 14);
      right = std::max(right, (p[0] >> 14) + 1);
      bottom = std::max(bottom, (p[1] >> 14) + 1);
    }
  }
  return RECT{left, top, right, bottom};
}

bool FillNonzero(const std::vector<PathSegment>& segments, const RECT& clip,
                 const std::function<void(const CoverageBand&)>& sink) {
  const RECT bounds = SegmentBounds(segments);
  const RECT area{std::max(bounds.left, clip.left), std::max(bounds.top, clip.top),
                  std::min(bounds.right, clip.right), std::min(bounds.bottom, clip.bottom)};
  if (Empty(area)) return false;
  const int32_t width = area.right - area.left;
  std::vector<Edge> edges;
  edges.reserve(segments.size());
  for (const PathSegment& s : segments) {
    if (s.p0[1] == s.p1[1]) continue;  // horizontal edges sweep no area
    edges.push_back(Edge{s.p0[0] / kUnit - area.left, s.p0[1] / kUnit - area.top,
                         s.p1[0] / kUnit - area.left, s.p1[1] / kUnit - area.top});
  }
  BandAccumulator band(width, kBandRows);
  std::vector<float> coverage;
  bool any = false;
  for (int32_t top = 0; top < area.bottom - area.top; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, area.bottom - area.top - top);
    band.Reset(top, rows);
    for (const Edge& e : edges) {
      if (std::max(e.y0, e.y1) <= top || std::min(e.y0, e.y1) >= top + rows) continue;
      band.ClipAndAdd(e);
    }
    if (!band.Resolve(coverage)) continue;
    any = true;
    sink(CoverageBand{RECT{area.left, area.top + top, area.right, area.top + top + rows},
                      coverage.data()});
  }
  return any;
}

}  // namespace kelv::host
