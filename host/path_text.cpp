// Path texts, SVG paths and selection pictures for the command line.
#include "host/path_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/canvas_frame.h"

namespace kelv::host {
namespace {

// Splits at the first comma and takes both halves as whole decimal integers from -1000000 to
// 1000000: "12,-3" gives 12 and -3, while "12," and "1,2,3" fail. x may already be written when y
// is refused, so use neither unless this returns true.
bool ParsePoint(const std::string& text, int32_t& x, int32_t& y) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto number = [](const std::string& part, int32_t& out) {
    if (part.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(part.c_str(), &end, 10);
    // strtol reports a number too large for long only through errno, which is why it is cleared
    // first; *end is nonzero when characters follow the digits, as in "12px".
    if (errno || *end || value < -1000000 || value > 1000000) return false;
    out = static_cast<int32_t>(value);
    return true;
  };
  return number(text.substr(0, comma), x) && number(text.substr(comma + 1), y);
}

// Pixels to a thousandth, without trailing zeros: "12", "12.5", "-0.125".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", value);
  std::string out = text;
  // The decimal point stops the erasing, so "100.000" becomes "100." and keeps its own zeros; the
  // point goes next.
  out.erase(out.find_last_not_of('0') + 1);
  if (out.back() == '.') out.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and is trimmed to "-0".
  return out == "-0" ? "0" : out;
}

}  // namespace

Image SelectionPicture(const Selection& selection) {
  Image image(selection.width(), selection.height());
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      const uint16_t v = Widen(selection.at(x, y));
      image.at(x, y) = Pixel64{v, v, v, 65535};
    }
  }
  return image;
}

std::string PathsSvg(const std::vector<RecordedPath>& paths, int32_t width, int32_t height) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\">\n";
  // A canvas position c (y up, in pixels) is picture position height - c.
  auto point = [height](const int32_t p[2]) {
    return Number(p[0] / 16384.0) + " " + Number(height - p[1] / 16384.0);
  };
  for (const RecordedPath& path : paths) {
    std::string d;
    const int32_t* last = nullptr;
    for (const PathSegment& s : path.segments) {
      // A segment that does not start exactly where the last one ended opens a new subpath; last
      // is null before the first segment, so the text begins with M.
      if (!last || last[0] != s.p0[0] || last[1] != s.p0[1]) {
        // SVG's Z closes only the current subpath, so each outline is closed before the next M,
        // and the final one after the loop.
        if (!d.empty() && path.kind == 1) d += " Z";
        d += (d.empty() ? "M " : " M ") + point(s.p0);
      }
      d += " L " + point(s.p1);
      last = s.p1;
    }
    if (d.empty()) continue;
    if (path.kind == 1) d += " Z";
    svg += "  <path fill=\"none\" stroke=\"black\" d=\"" + d + "\"/>\n";
  }
  return svg + "</svg>\n";
}

// Segments are added as the words are read, so those before a bad word stay in the path when this
// returns false.
bool AddPathText(const std::string& text, int32_t height, CanvasServices& services, int32_t path,
                 std::string& error) {
  std::stringstream words(text);
  std::string word;
  bool have = false, jump = false;
  int32_t current[2] = {0, 0};
  auto next = [&](int32_t out[2]) {
    int32_t x = 0, y = 0;
    if (!(words >> word) || !ParsePoint(word, x, y)) {
      error = "--path: expected a point X,Y, not '" + word + "'";
      return false;
    }
    out[0] = PixelCentre(x);
    out[1] = PixelCentre(FlipRow(y, height));
    return true;
  };
  while (words >> word) {
    // Only marks the next plain point as a start: "0,0 5,0 m 9,9 9,12" adds two lines and none
    // from 5,0 to 9,9.
    if (word == "m") {
      jump = true;
      continue;
    }
    if (word == "c") {
      int32_t c1[2], c2[2], end[2];
      if (!have) {
        error = "--path: a curve 'c' needs a point before it";
        return false;
      }
      // All three points are read before anything is added, so an incomplete curve leaves no
      // segment and does not move the current point.
      if (!next(c1) || !next(c2) || !next(end)) return false;
      services.AddBezier(&path, current, c1, c2, end);
      current[0] = end[0];
      current[1] = end[1];
      continue;
    }
    int32_t x = 0, y = 0;
    if (!ParsePoint(word, x, y)) {
      error = "--path: expected X,Y, 'c' or 'm', not '" + word + "'";
      return false;
    }
    const int32_t p[2] = {PixelCentre(x), PixelCentre(FlipRow(y, height))};
    if (have && !jump) services.AddLine(&path, current, p);
    current[0] = p[0];
    current[1] = p[1];
    have = true;
    jump = false;
  }
  if (!have) {
    error = "--path: no point given";
    return false;
  }
  // A single point is a click: the zero-length segment there.
  int32_t count = 0;
  services.GetSegmentCount(path, &count);
  // Points separated only by "m" also end up here: "1,1 m 5,5" draws no line, so an empty path
  // gets its click at 5,5.
  if (count == 0) services.AddLine(&path, current, current);
  return true;
}

}  // namespace kelv::host
