// Anti-aliased filling of paths under the nonzero rule. Each pixel's coverage is the
// share of its unit square that the path encloses, computed exactly from the signed
// areas its edges sweep (pixel squares are [x, x + 1) x [y, y + 1) in the path's own
// frame, 18.14 fixed point). Inside one pixel the shares are summed by their winding
// before the rule is applied (coverage = min(1, |sum of winding x area|)), as area-based
// rasterizers do: exact wherever a pixel holds one nonzero winding number; where parts
// of a self-crossing path with different windings share a pixel it may come out fuller.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/canvas.h"

namespace kelv::host {

// The segments with each contour closed: a contour is a run of segments each starting
// where the last ended; one that does not end where it began gets the closing segment.
std::vector<PathSegment> ClosedContours(const std::vector<PathSegment>& segments);

// The pixel rectangle the segments' end points lie in (right and bottom exclusive);
// all zero for no segments.
RECT SegmentBounds(const std::vector<PathSegment>& segments);

// Coverage of the rows [top, bottom) of one band, width pixels from left, row-major,
// 0..1 per pixel.
struct CoverageBand {
  RECT rect;
  const float* coverage;
};

// Fills the area the segments enclose (they should form closed contours; see
// ClosedContours) within clip, band by band from the clip's top, and hands every band
// that has coverage to sink. Returns false without calling sink when nothing lies
// within the clip.
bool FillNonzero(const std::vector<PathSegment>& segments, const RECT& clip,
                 const std::function<void(const CoverageBand&)>& sink);

}  // namespace kelv::host
