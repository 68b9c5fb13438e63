// The plumbing shared by the color filters' Apply operations.
#include "colorfilters/color_filter.h"

#include <cmath>
#include <limits>

namespace kelv {

// Supplies the steps that surround a filter's pixel loop: arguments are checked, the rectangle is
// measured, source pixels are requested from the host and the region goes back with a result code.
// RequestPixels measures again with the border it is given, so that border must be the one the
// buffer was sized for with outerPixelCount(). FullyCovered inspects the region's own alphas and
// must run before source pixels are read over them. No state is kept between calls.
bool MeasureRegion(const FilterRegion& region, int32_t border, RegionGeometry* out) {
  // The subtraction needs 64 bits: left -2147483648 and right 2147483647 give 4294967295, which an
  // int32_t cannot hold.
  int64_t width = int64_t{region.right} - region.left;
  int64_t height = int64_t{region.bottom} - region.top;
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (border < 0) border = 0;
  // The request's rectangle must be expressible in 32-bit coordinates.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // The far edges are tested with the clamped width and height, so a reversed rectangle is judged
  // as an empty one at left, top. A left of -2147483648 passes with border 0 and is refused with
  // border 1.
  if (width > kMax || height > kMax || int64_t{region.left} - border < kMin ||
      int64_t{region.top} - border < kMin || int64_t{region.left} + width + border > kMax ||
      int64_t{region.top} + height + border > kMax) {
    return false;
  }
  out->width = static_cast<int32_t>(width);
  out->height = static_cast<int32_t>(height);
  out->border = border;
  out->outerWidth = width + 2 * int64_t{border};
  out->outerHeight = height + 2 * int64_t{border};
  return true;
}

HRESULT RequestPixels(IBitmapCanvas* host, const FilterRegion& region, int32_t border,
                      int32_t format, void* buffer) {
  RegionGeometry geometry;
  if (!MeasureRegion(region, border, &geometry)) return E_INVALIDARG;
  PixelRequest request;
  // MeasureRegion has proved that these 32-bit sums cannot overflow. Right and bottom are rebuilt
  // from the clamped size: left 10, right 4 and border 1 request 9 to 11, never a reversed
  // rectangle.
  request.left = region.left - geometry.border;
  request.top = region.top - geometry.border;
  request.right = region.left + geometry.width + geometry.border;
  request.bottom = region.top + geometry.height + geometry.border;
  request.format = format;
  request.pixels = buffer;
  return host->GetPixels(&request);
}

HRESULT HandBack(IBitmapCanvas* host, FilterRegion* region, int32_t code) {
  region->resultCode = code;
  return host->PutPixels(region, code);
}

HRESULT CheckApplyArguments(IBitmapCanvas* host, const FilterRegion* region) {
  if (!host || !region) return E_POINTER;
  // An empty or reversed rectangle may come without a buffer, because no pixel of it is touched.
  if (region->right > region->left && region->bottom > region->top && !region->pixels) {
    return E_POINTER;
  }
  return S_OK;
}

bool FullyCovered(const Pixel64* pixels, size_t count) {
  // Blocks of alphas taken together, a loop the compiler turns into vector code.
  constexpr size_t kBlock = 64;
  size_t i = 0;
  for (; i + kBlock <= count; i += kBlock) {
    // The AND stays 0xFFFF only if all 64 alphas are 0xFFFF; a single 0xFFFE clears the lowest bit
    // for good.
    uint32_t all = 0xFFFF;
    for (size_t k = 0; k < kBlock; ++k) all &= pixels[i + k].alpha;
    if (all != 0xFFFF) return false;
  }
  // Handles the last count % 64 pixels one by one. With count 0 neither loop runs and the answer
  // is true.
  for (; i < count; ++i) {
    if (pixels[i].alpha != 65535) return false;
  }
  return true;
}

}  // namespace kelv
