// The command line's paths and selections: path texts in picture coordinates into the
// canvas services' paths (converted to the canvas frame), and the paths and selections
// a drawing leaves written out for a user to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/canvas.h"
#include "host/drawing_host.h"
#include "host/image.h"
#include "host/selection.h"

namespace kelv::host {

// The selection as an opaque grey picture (coverage 255 white).
Image SelectionPicture(const Selection& selection);

// The paths as an SVG document over a picture width x height, in picture coordinates
// (y down): closed outlines (kind 1) end with Z.
std::string PathsSvg(const std::vector<RecordedPath>& paths, int32_t width, int32_t height);

// "x,y x,y c x,y x,y x,y m x,y ..." in picture coordinates: points joined by straight
// segments; "c" makes a cubic Bezier of the next three points (two controls and its
// end) from the current point; "m" starts a new piece at the next point. Into the path
// of the services, converted to the canvas frame of a picture height rows high (a
// pixel's point is its centre).
bool AddPathText(const std::string& text, int32_t height, CanvasServices& services, int32_t path,
                 std::string& error);

}  // namespace kelv::host
