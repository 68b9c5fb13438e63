// The affine resampler shared by the move, size and rotate filters.
#include "colorfilters/affine_resampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "colorfilters/color_filter.h"
#include "colorfilters/resample_row.h"

namespace kelv {

// Fills an output region by mapping each of its pixels back into the source picture. Resample
// inverts the forward transform, finds the source box the region can reach, fetches that box and
// whatever the fill mode needs in one request, then steps fixed-point positions along the rows.
// The row functions share one ResampleSource, set up once per call and describing the fetched
// pixels. The transforms come from the factory functions here, which write only their own entries
// over a default matrix, and are chained with Then.
AffineTransform AffineTransform::Translation(double dx, double dy) {
  AffineTransform t;
  t.m[0][2] = dx;
  t.m[1][2] = dy;
  return t;
}

AffineTransform AffineTransform::Scaling(double sx, double sy) {
  AffineTransform t;
  t.m[0][0] = sx;
  t.m[1][1] = sy;
  return t;
}

// A positive angle turns the x axis towards the y axis, which looks clockwise where y grows
// downwards.
AffineTransform AffineTransform::Rotation(double theta) {
  AffineTransform t;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  t.m[0][0] = c;
  t.m[0][1] = -s;
  t.m[1][0] = s;
  t.m[1][1] = c;
  return t;
}

// Multiplies next by this matrix, so this one acts first. Scaling by 2 and then moving by 5 takes
// x = 3 to 11; the other order would give 16.
AffineTransform AffineTransform::Then(const AffineTransform& next) const {
  AffineTransform product;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += next.m[row][k] * m[k][column];
      product.m[row][column] = sum;
    }
  }
  return product;
}

bool AffineTransform::Invert(AffineTransform* out) const {
  // The formulas below ignore the bottom row, so it must be exactly 0, 0, 1.
  if (m[2][0] != 0.0 || m[2][1] != 0.0 || m[2][2] != 1.0) return false;
  const double determinant = a() * e() - d() * b();
  // A scale of zero, for example, has no inverse. On this and the other refusal out is left
  // untouched.
  if (determinant == 0.0 || !std::isfinite(determinant)) return false;
  AffineTransform inverse;
  inverse.m[0][0] = e() / determinant;
  inverse.m[0][1] = -b() / determinant;
  // The offset is the forward one taken back through the inverse: with scale 2 and offset 10 the
  // determinant is 4 and this gives -20 / 4 = -5, so output 10 maps to 10 / 2 - 5 = 0.
  inverse.m[0][2] = (f() * b() - e() * c()) / determinant;
  inverse.m[1][0] = -d() / determinant;
  inverse.m[1][1] = a() / determinant;
  inverse.m[1][2] = (d() * c() - a() * f()) / determinant;
  *out = inverse;
  return true;
}

void AffineTransform::Map(double x, double y, double* outX, double* outY) const {
  *outX = a() * x + b() * y + c();
  *outY = d() * x + e() * y + f();
}

// Converts to 32.32 fixed point, truncating towards zero: 1.5 becomes 6442450944. Values out of
// range are clamped first, because casting them would be undefined.
int64_t ToFixed32(double value) {
  const double scaled = value * 4294967296.0;
  // Only NaN differs from itself; it becomes 0.
  if (!(scaled == scaled)) return 0;
  // 2^63 is the first real beyond the range; -2^63 itself is representable.
  if (scaled >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (scaled <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(scaled);
}

// Truncates towards zero, so -0.5 gives 0, not -1; NaN gives 0 and values out of range are
// clamped.
int32_t TruncateToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t WrapCoordinate(int64_t x, int64_t origin, int64_t extent) {
  int64_t offset = (x - origin) % extent;
  // The remainder takes the sign of the dividend: with origin 0 and extent 10, x = -3 leaves -3
  // and becomes 7. The extent must be positive.
  if (offset < 0) offset += extent;
  return origin + offset;
}

Pixel64 SampleBilinear(const Pixel64& a, const Pixel64& b, const Pixel64& c, const Pixel64& d,
                       uint32_t fx, uint32_t fy) {
  return Bilinear(a, b, c, d, fx, fy);
}

SourceRect SourceBox(const AffineTransform& inverse, const FilterRegion& region,
                     int32_t canvasWidth, int32_t canvasHeight) {
  // Right and bottom are exclusive, so the last pixel is one before them. An affine map has its
  // extremes at the corners, so these four points bound the whole region.
  const double xs[2] = {static_cast<double>(region.left), static_cast<double>(region.right) - 1};
  const double ys[2] = {static_cast<double>(region.top), static_cast<double>(region.bottom) - 1};
  int64_t minX = std::numeric_limits<int64_t>::max(), minY = minX;
  int64_t maxX = std::numeric_limits<int64_t>::min(), maxY = maxX;
  for (double y : ys) {
    for (double x : xs) {
      double sx = 0, sy = 0;
      inverse.Map(x, y, &sx, &sy);
      const int64_t tx = TruncateToInt32(sx);
      const int64_t ty = TruncateToInt32(sy);
      minX = std::min(minX, tx);
      maxX = std::max(maxX, tx);
      minY = std::min(minY, ty);
      maxY = std::max(maxY, ty);
    }
  }
  SourceRect box;
  box.left = std::max<int64_t>(minX, 0);
  box.top = std::max<int64_t>(minY, 0);
  // The largest position is inclusive and the box is not, hence the 1 before clipping to the
  // canvas.
  box.right = std::min<int64_t>(maxX + 1, canvasWidth);
  box.bottom = std::min<int64_t>(maxY + 1, canvasHeight);
  if (box.empty()) box = SourceRect{};
  return box;
}

namespace {

void Unite(SourceRect& into, const SourceRect& other) {
  // An empty rectangle is skipped, since its coordinates would still stretch the union.
  if (other.empty()) return;
  if (into.empty()) {
    into = other;
    return;
  }
  into.left = std::min(into.left, other.left);
  into.top = std::min(into.top, other.top);
  into.right = std::max(into.right, other.right);
  into.bottom = std::max(into.bottom, other.bottom);
}

// The rectangles are computed in 64 bits, but a pixel request holds 32-bit edges.
bool FitsRequest(const SourceRect& r) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return r.left >= kMin && r.top >= kMin && r.right <= kMax && r.bottom <= kMax;
}

}  // namespace

void ResampleRow(const ResampleSource& s, uint64_t x, uint64_t y, uint64_t stepX, uint64_t stepY,
                 int64_t outX, int64_t outY, Pixel64* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out[i] = ResamplePixel(s, x, y, outX + static_cast<int64_t>(i), outY);
    // Positions are unsigned so that overflow wraps; a negative step is its two's complement and
    // still moves backwards.
    x += stepX;
    y += stepY;
  }
}

HRESULT Resample(IBitmapCanvas* host, FilterRegion* region, const AffineTransform& forward,
                 int32_t fillMode, Pixel64 fill) {
  if (!host || !region) return E_POINTER;
  AffineTransform inverse;
  // This comes before the empty-region test, so a transform without an inverse fails even when
  // there is nothing to draw.
  if (!forward.Invert(&inverse)) return E_FAIL;
  const int64_t width = int64_t{region->right} - region->left;
  const int64_t height = int64_t{region->bottom} - region->top;
  if (width <= 0 || height <= 0) return S_OK;
  if (!region->pixels) return E_POINTER;

  CanvasInfo canvas = {};
  if (HRESULT hr = host->GetCanvasInfo(&canvas); FAILED(hr)) return hr;
  const SourceRect box = SourceBox(inverse, *region, canvas.width, canvas.height);

  const SourceRect bounds{region->boundsLeft, region->boundsTop, region->boundsRight,
                          region->boundsBottom};
  const bool wrapMode = fillMode == kFillWrap || fillMode == kFillWrapToo;
  // Wrapping needs a bounds rectangle to wrap into; without one the samples outside
  // the source box take the (transparent) fill like mode 0.
  const bool wrap = wrapMode && !bounds.empty();

  // The fetch area holds every sample the loop can read: the source box and the column
  // and row after it (x1, y1 of its last pixels), the region itself (mode 1 keeps the
  // pixel at the output position) and, when wrapping, the bounds.
  SourceRect fetch{region->left, region->top, region->right, region->bottom};
  if (!box.empty()) Unite(fetch, SourceRect{box.left, box.top, box.right + 2, box.bottom + 2});
  if (wrapMode) Unite(fetch, bounds);
  // Must precede the size calculation and the narrowing casts of the request below.
  if (!FitsRequest(fetch)) return E_INVALIDARG;
  const int64_t fetchWidth = fetch.right - fetch.left;
  const int64_t fetchHeight = fetch.bottom - fetch.top;
  TrackedArray<Pixel64> source =
      AllocateTracked<Pixel64>(static_cast<size_t>(fetchWidth) * static_cast<size_t>(fetchHeight));
  if (!source) return E_OUTOFMEMORY;
  PixelRequest request{static_cast<int32_t>(fetch.left),
                       static_cast<int32_t>(fetch.top),
                       static_cast<int32_t>(fetch.right),
                       static_cast<int32_t>(fetch.bottom),
                       kPixelFormat64,
                       source.get()};
  // No output pixel has been written by this point, as the loop at the end is the first to do so.
  if (HRESULT hr = host->GetPixels(&request); FAILED(hr)) return hr;

  ResampleSource sampled;
  sampled.pixels = source.get();
  sampled.left = fetch.left;
  sampled.top = fetch.top;
  sampled.width = fetchWidth;
  sampled.box = box;
  sampled.bounds = bounds;
  sampled.wrap = wrap;
  sampled.fillMode = fillMode;
  sampled.fill = fill;
  // Inside the source box (or, when wrapping, inside the bounds, where wrapping changes
  // nothing) all four samples are read straight from the fetch buffer.
  sampled.direct =
      wrap ? SourceRect{bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1} : box;

  double startX = 0, startY = 0;
  inverse.Map(region->left, region->top, &startX, &startY);
  const uint64_t rowX = static_cast<uint64_t>(ToFixed32(startX));
  const uint64_t rowY = static_cast<uint64_t>(ToFixed32(startY));
  // One column to the right adds a and d to the source position; one row down adds b and e.
  const uint64_t columnStepX = static_cast<uint64_t>(ToFixed32(inverse.a()));
  const uint64_t columnStepY = static_cast<uint64_t>(ToFixed32(inverse.d()));
  const uint64_t rowStepX = static_cast<uint64_t>(ToFixed32(inverse.b()));
  const uint64_t rowStepY = static_cast<uint64_t>(ToFixed32(inverse.e()));

  // A turned row reads across many source rows: in strips of columns those stay in the
  // cache from one output row to the next. A strip's first position is the row's first
  // stepped on by its offset, in the same modular arithmetic.
  const bool turned = columnStepY != 0 || rowStepX != 0;
  // A region 600 wide that is turned runs in strips of 256, 256 and 88 columns; an unturned one is
  // a single strip.
  const int64_t stripWidth = turned ? 256 : width;
  for (int64_t strip = 0; strip < width; strip += stripWidth) {
    const size_t count = static_cast<size_t>(std::min(stripWidth, width - strip));
    uint64_t x = rowX + static_cast<uint64_t>(strip) * columnStepX;
    uint64_t y = rowY + static_cast<uint64_t>(strip) * columnStepY;
    Pixel64* out = region->pixels + strip;
    for (int64_t j = 0; j < height; ++j) {
#if KELV_VECTOR_KERNELS
      ResampleRowVector(sampled, x, y, columnStepX, columnStepY, region->left + strip,
                        region->top + j, out, count);
#else
      ResampleRow(sampled, x, y, columnStepX, columnStepY, region->left + strip, region->top + j,
                  out, count);
#endif
      // Advances by the full region width, not by count, because the strip's next row lies one
      // whole output row further on.
      out += width;
      // The row functions take x and y by value, so both still hold the start of this strip's row
      // and one row step leads to the next.
      x += rowStepX;
      y += rowStepY;
    }
  }
  return S_OK;
}

}  // namespace kelv
