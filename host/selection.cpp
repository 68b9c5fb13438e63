// The host's coverage-mask selection and its ISelectionMask operations.
#include "host/selection.h"

#include <algorithm>
#include <cmath>

#include "host/canvas_frame.h"

namespace kelv::host {
namespace {

// Checked rectangle size of a request; false for a reversed rectangle or a missing buffer.
bool RequestSize(const PixelRequest* request, int64_t& width, int64_t& height) {
  if (!request) return false;
  // Widened to 64 bits before subtracting, because the span of two 32-bit edges may not fit in 32:
  // left -2000000000 and right 2000000000 give 4000000000.
  width = static_cast<int64_t>(request->right) - request->left;
  height = static_cast<int64_t>(request->bottom) - request->top;
  if (width < 0 || height < 0) return false;
  // An empty rectangle passes even with a null buffer, since the callers' loops then touch no
  // pixel.
  if (width == 0 || height == 0) return true;
  return request->pixels != nullptr;
}

bool IsFormat(int32_t format) {
  return format == kPixelFormat32 || format == kPixelFormat64;
}

}  // namespace

// Starts with nothing selected. A negative size counts as 0, and the product is formed in size_t
// because 50000 x 50000 already exceeds an int32_t.
Selection::Selection(int32_t width, int32_t height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      mask_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0) {}

// Full coverage but inactive: IsActive answers 0 while the mask itself still reads 255 everywhere.
Selection Selection::Everything(int32_t width, int32_t height) {
  Selection selection(width, height);
  std::fill(selection.mask_.begin(), selection.mask_.end(), 255);
  selection.active_ = false;
  return selection;
}

// The right and bottom edges are exclusive and the rectangle is clipped to the canvas: left -3 and
// right 4 select columns 0 to 3. A reversed rectangle, or one wholly outside, selects nothing.
Selection Selection::Rectangle(int32_t width, int32_t height, const RECT& rect) {
  Selection selection(width, height);
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.right, selection.width_);
  const int32_t bottom = std::min<int32_t>(rect.bottom, selection.height_);
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) selection.set(x, y, 255);
  }
  return selection;
}

Selection Selection::Ellipse(int32_t width, int32_t height, const RECT& rect) {
  Selection selection(width, height);
  // Radii and centre come from the unclipped rectangle, so an ellipse reaching past the canvas is
  // cut off there, not squeezed into it.
  const double rx = (static_cast<double>(rect.right) - rect.left) / 2.0;
  const double ry = (static_cast<double>(rect.bottom) - rect.top) / 2.0;
  // A flat or reversed rectangle selects nothing; returning here also keeps inside() from dividing
  // by zero.
  if (rx <= 0 || ry <= 0) return selection;
  const double cx = rect.left + rx;
  const double cy = rect.top + ry;
  auto inside = [&](double px, double py) {
    const double u = (px - cx) / rx;
    const double v = (py - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.right, selection.width_);
  const int32_t bottom = std::min<int32_t>(rect.bottom, selection.height_);
  constexpr int kSamples = 8;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      // The corner farthest from the centre inside: the whole pixel is.
      const double fx = (x + 0.5 < cx) ? x : x + 1.0;
      const double fy = (y + 0.5 < cy) ? y : y + 1.0;
      if (inside(fx, fy)) {
        selection.set(x, y, 255);
        continue;
      }
      // The point of the pixel nearest the centre outside: none of it is.
      if (!inside(std::clamp(cx, double(x), x + 1.0), std::clamp(cy, double(y), y + 1.0))) continue;
      // Only pixels that the outline may cross get this far. Their coverage is the share of 64
      // sample points, at the centres of an 8 x 8 grid, that fall inside; a pixel barely touched
      // can still end at 0.
      int count = 0;
      for (int j = 0; j < kSamples; ++j) {
        for (int i = 0; i < kSamples; ++i) {
          if (inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples)) ++count;
        }
      }
      constexpr int kAll = kSamples * kSamples;
      // Adding half of kAll rounds to nearest: 32 hits give (8160 + 32) / 64 = 128, and all 64
      // give 255.
      selection.set(x, y, static_cast<uint8_t>((count * 255 + kAll / 2) / kAll));
    }
  }
  return selection;
}

Selection Selection::FromAlpha(const Image& image) {
  Selection selection(image.width, image.height);
  // The loop is sized by the mask, so image.pixels must hold at least width x height entries.
  for (size_t i = 0; i < selection.mask_.size(); ++i) {
    selection.mask_[i] = Narrow(image.pixels[i].alpha);
  }
  return selection;
}

Selection Selection::FromGrey(const Image& image) {
  Selection selection(image.width, image.height);
  for (size_t i = 0; i < selection.mask_.size(); ++i) {
    const Pixel64& p = image.pixels[i];
    // The weights sum to 1000 and the 500 rounds to nearest, so white gives 255500 / 1000 = 255
    // and the result fits a byte. Alpha plays no part.
    const uint32_t grey =
        (299u * Narrow(p.red) + 587u * Narrow(p.green) + 114u * Narrow(p.blue) + 500u) / 1000u;
    selection.mask_[i] = static_cast<uint8_t>(grey);
  }
  return selection;
}

Selection Selection::FromMaskImage(const Image& image) {
  // A single pixel that is not fully opaque makes alpha the mask; an image opaque throughout is
  // read by its brightness.
  const bool transparent = std::any_of(image.pixels.begin(), image.pixels.end(),
                                       [](const Pixel64& p) { return p.alpha != 65535; });
  return transparent ? FromAlpha(image) : FromGrey(image);
}

RECT Selection::Bounds() const {
  // The scan visits the whole mask, so its result is kept until PutMask clears boundsKnown_.
  if (boundsKnown_) return bounds_;
  bounds_ = ScanBounds();
  boundsKnown_ = true;
  return bounds_;
}

RECT Selection::ScanBounds() const {
  // The edges start inside out, so the first covered row replaces them, and an empty mask still
  // has right <= left at the end.
  int32_t left = width_, top = height_, right = 0, bottom = 0;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = &mask_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < width_; ++x) {
      if (row[x] != 0) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    left = std::min(left, first);
    // Right and bottom are exclusive: covered pixels at (2, 1) and (5, 3) give {2, 1, 6, 4}.
    right = std::max(right, last + 1);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (right <= left || bottom <= top) return RECT{0, 0, 0, 0};
  return RECT{left, top, right, bottom};
}

// The answer is in the value: 1 and 0 are both success codes, so SUCCEEDED cannot tell them apart.
HRESULT STDMETHODCALLTYPE Selection::IsActive() {
  return active_ ? 1 : 0;
}

HRESULT STDMETHODCALLTYPE Selection::SelectionReserved1() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Selection::GetMask(PixelRequest* request) {
  int64_t width = 0, height = 0;
  if (!RequestSize(request, width, height)) return E_INVALIDARG;
  if (!IsFormat(request->format)) return E_INVALIDARG;
  // The rectangle is not clipped here; at() is asked for every requested pixel, so the whole
  // buffer gets written.
  for (int64_t row = 0; row < height; ++row) {
    const int32_t y = FlipRow(static_cast<int32_t>(request->top + row), height_);
    for (int64_t column = 0; column < width; ++column) {
      const int32_t x = static_cast<int32_t>(request->left + column);
      const uint8_t coverage = at(x, y);
      // Buffer rows are packed width pixels apart in request order; only the mask row goes through
      // FlipRow.
      const size_t index = static_cast<size_t>(row * width + column);
      if (request->format == kPixelFormat32) {
        static_cast<Pixel32*>(request->pixels)[index] = Pixel32{0, 0, 0, coverage};
      } else {
        static_cast<Pixel64*>(request->pixels)[index] = Pixel64{0, 0, 0, Widen(coverage)};
      }
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Selection::PutMask(PixelRequest* request, int32_t code) {
  int64_t width = 0, height = 0;
  if (code != kResultFinal) return E_INVALIDARG;
  if (!RequestSize(request, width, height)) return E_INVALIDARG;
  if (!IsFormat(request->format)) return E_INVALIDARG;
  // Clips to the canvas in buffer coordinates. With height_ 100, top -10 and bottom 120, rows 10
  // to 109 of 130 are used, landing on request rows 0 to 99.
  const int64_t firstRow = std::max<int64_t>(0, -static_cast<int64_t>(request->top));
  const int64_t lastRow = std::min<int64_t>(height, static_cast<int64_t>(height_) - request->top);
  const int64_t firstColumn = std::max<int64_t>(0, -static_cast<int64_t>(request->left));
  const int64_t lastColumn = std::min<int64_t>(width, static_cast<int64_t>(width_) - request->left);
  for (int64_t row = firstRow; row < lastRow; ++row) {
    const int32_t y = FlipRow(static_cast<int32_t>(request->top + row), height_);
    for (int64_t column = firstColumn; column < lastColumn; ++column) {
      const int32_t x = static_cast<int32_t>(request->left + column);
      // Uses the unclipped width, because the buffer still holds the columns that were skipped.
      const size_t index = static_cast<size_t>(row * width + column);
      const uint8_t coverage =
          request->format == kPixelFormat32
              ? static_cast<const Pixel32*>(request->pixels)[index].alpha
              : Narrow(static_cast<const Pixel64*>(request->pixels)[index].alpha);
      set(x, y, coverage);
    }
  }
  // Without this, Bounds would go on answering for the old mask.
  boundsKnown_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Selection::SelectionReserved4() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Selection::GetBounds(RECT* out) {
  // Bounds works in mask rows, so the result is flipped to the row order that GetMask and PutMask
  // requests use.
  if (!out) return E_POINTER;
  *out = FlipRect(Bounds(), height_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Selection::Progress(float fraction) {
  // With no callback set the operation simply goes on; a callback answering false stops it.
  if (progress_ && !progress_(fraction)) return E_ABORT;
  return S_OK;
}

}  // namespace kelv::host
