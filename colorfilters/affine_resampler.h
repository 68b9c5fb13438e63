// The affine transform of the geometric filters and the resampler that fills a region
// by inverse mapping: 32.32 fixed-point stepping of the source position, bilinear
// sampling weighted by alpha, and the fill modes for samples outside the picture.
#pragma once

#include <cstdint>

#include "server/host_interfaces.h"

namespace kelv {

// A 3 x 3 matrix of reals mapping a source point (x, y) to
// x' = a x + b y + c, y' = d x + e y + f; the third row is normally 0, 0, 1.
struct AffineTransform {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static AffineTransform Translation(double dx, double dy);
  static AffineTransform Scaling(double sx, double sy);
  // Rotation by theta radians: a = cos, b = -sin, d = sin, e = cos.
  static AffineTransform Rotation(double theta);

  // This transform followed by `next` (the product next * this).
  AffineTransform Then(const AffineTransform& next) const;
  // The inverse; false when the third row is not exactly 0, 0, 1 or a e - d b is 0.
  bool Invert(AffineTransform* out) const;
  // Maps a point through the transform (the third row taken as 0, 0, 1).
  void Map(double x, double y, double* outX, double* outY) const;

  double a() const { return m[0][0]; }
  double b() const { return m[0][1]; }
  double c() const { return m[0][2]; }
  double d() const { return m[1][0]; }
  double e() const { return m[1][1]; }
  double f() const { return m[1][2]; }
};

// The fill choice of the host's fill control (five records: mode, red, green, blue,
// alpha). The modes are known by number; what the host's control calls them is its own.
enum FillMode : int32_t {
  kFillClear = 0,         // uncovered pixels become transparent black
  kFillKeep = 1,          // uncovered pixels keep what was there
  kFillColor = 2,         // the colour of the four colour records
  kFillReplaceColor = 3,  // the host's replace colour
  kFillWrap = 4,          // samples wrap around the bounds rectangle
  kFillWrapToo = 5,       // offered by size and rotate instead of 4; resampled alike
};

// Choice masks of the fill controls (bit n offers mode n).
constexpr uint32_t kMoveFillChoices = 31;        // modes 0 to 4
constexpr uint32_t kSizeRotateFillChoices = 47;  // modes 0, 1, 2, 3 and 5

// A real as a 32.32 fixed-point number: value * 2^32 truncated toward zero, held to
// the range of 64 bits (not a number gives 0).
int64_t ToFixed32(double value);

// A real truncated toward zero into 32 bits, held to the range (not a number gives 0).
int32_t TruncateToInt32(double value);

// Wraps a coordinate into [origin, origin + extent): origin + ((x - origin) mod extent),
// taken non-negative. extent must be positive.
int64_t WrapCoordinate(int64_t x, int64_t origin, int64_t extent);

// One output pixel from its four samples A (x0, y0), B (x1, y0), C (x0, y1), D (x1, y1)
// and the 15-bit fractions fx, fy (0..32767): 8-bit alpha weights for the colour, the
// bilinear alpha for the alpha; all zero when every weight is 0.
Pixel64 SampleBilinear(const Pixel64& a, const Pixel64& b, const Pixel64& c, const Pixel64& d,
                       uint32_t fx, uint32_t fy);

// A rectangle, right and bottom exclusive; empty when right <= left or bottom <= top.
struct SourceRect {
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// The part of the canvas the region's pixels come from: the four corner pixels of the
// region mapped through `inverse`, each coordinate truncated, their bounding box with
// right and bottom one past the largest values, clipped to (0, 0, width, height).
SourceRect SourceBox(const AffineTransform& inverse, const FilterRegion& region,
                     int32_t canvasWidth, int32_t canvasHeight);

// Fills every pixel of the region's buffer (the coverage is not consulted) by mapping it
// through the inverse of `forward` into the canvas: GetCanvasInfo for the canvas size,
// one GetPixels (format 1) for the source. Samples outside the source box take `fill`
// (mode 1: the pixel that was at the output position; modes 4 and 5 wrap every sample
// into the bounds rectangle instead). Returns 0, E_FAIL for a transform without an
// inverse, E_OUTOFMEMORY, or the failing status of the host.
HRESULT Resample(IBitmapCanvas* host, FilterRegion* region, const AffineTransform& forward,
                 int32_t fillMode, Pixel64 fill);

}  // namespace kelv
