// The host canvas: pixel reads, hand-back merging, paths and status texts.
#include "host/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/canvas_frame.h"

namespace kelv::host {
namespace {

// Carries out what plug-ins ask of the canvas: copying source pixels into their buffers, merging
// or painting their buffers into the target, stroking paths and keeping colours, zoom and status
// texts. A buffer is first checked as a record, then clipped to the target, turned from the y-up
// canvas frame to picture rows, and combined pixel by pixel with the selection's coverage. Reads
// and writes share two rectangles, changed_ and read_, from which the host learns what was touched
// and whether a read met pixels already written. Paths live in the services part under integer
// handles and must be created there before segments are added or stroked.
constexpr uint64_t kFull = 65535;

// Weighted mean rounded to nearest; weight must lie in 0..65535, since kFull - weight is unsigned
// and would wrap above that. With top 65535, bottom 0 and weight 32768 the result is 32768.
uint16_t Blend(uint16_t top, uint16_t bottom, uint32_t weight) {
  return static_cast<uint16_t>((top * uint64_t{weight} + bottom * (kFull - weight) + kFull / 2) /
                               kFull);
}

// Rectangle size of a record; false for a reversed rectangle or a missing buffer.
bool RecordSize(int32_t left, int32_t top, int32_t right, int32_t bottom, const void* pixels,
                int64_t& width, int64_t& height) {
  // Widening before the subtraction keeps extreme coordinates, such as left = INT32_MIN with right
  // = INT32_MAX, from overflowing.
  width = static_cast<int64_t>(right) - left;
  height = static_cast<int64_t>(bottom) - top;
  if (width < 0 || height < 0) return false;
  // An empty rectangle is valid even with null pixels, so callers must not touch the buffer before
  // they know that width and height are both positive.
  return width == 0 || height == 0 || pixels != nullptr;
}

// One channel of the lightness-saturation-hue conversion: the channel rises from low to
// high over the sixth of a turn before its own third of the circle, stays high for half
// a turn and falls back over the next sixth. hue is in turns, any real value.
double HueChannel(double low, double high, double hue) {
  // Subtracting the floor brings negative values and values past one turn into a single turn,
  // which lets ConvertColor shift the hue by a third either way without wrapping it first: -1/6
  // becomes 5/6.
  hue -= std::floor(hue);
  if (hue < 1.0 / 6.0) return low + (high - low) * hue * 6.0;
  if (hue < 0.5) return high;
  if (hue < 2.0 / 3.0) return low + (high - low) * (2.0 / 3.0 - hue) * 6.0;
  return low;
}

// 0..1 to the nearest 16-bit channel value.
uint16_t ToChannel(double value) {
  // The clamp absorbs small overshoots of the floating-point arithmetic, which would otherwise
  // wrap in the cast to 16 bits. A value of 0.5 gives floor(32768.0) = 32768.
  return static_cast<uint16_t>(std::clamp(std::floor(value * 65535.0 + 0.5), 0.0, 65535.0));
}

// Copies at most size - 1 characters and the terminator.
HRESULT CopyText(char* buffer, int32_t size, const char* text) {
  // A text too long for the buffer is cut and still answered with S_OK; only a null buffer or a
  // size without room for the terminator is an error.
  if (!buffer || size <= 0) return E_INVALIDARG;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text);
  return S_OK;
}

// The selection's coverage of n pixels from (x, y) on (0 outside its mask).
void SelectionRow(const Selection& selection, int32_t x, int32_t y, int64_t n, uint8_t* out) {
  // When the whole run lies inside the mask its bytes are contiguous and can be copied at once. A
  // run that sticks out on either side, or a row outside the mask, goes pixel by pixel through
  // at().
  if (y >= 0 && y < selection.height() && x >= 0 && x + n <= selection.width()) {
    const size_t start =
        static_cast<size_t>(y) * static_cast<size_t>(selection.width()) + static_cast<size_t>(x);
    std::memcpy(out, selection.mask().data() + start, static_cast<size_t>(n));
    return;
  }
  for (int64_t i = 0; i < n; ++i) out[i] = selection.at(static_cast<int32_t>(x + i), y);
}

// The pixel a fixed-point position lies in.
int32_t PixelOf(int32_t fixed) {
  // The shift rounds towards minus infinity, so positions just below 0 fall in pixel -1 and not in
  // pixel 0, as a division would have it. 24576 is 1.5 pixels and gives pixel 1.
  return fixed >> 14;
}

}  // namespace

// ---- merging -------------------------------------------------------------------------------

Pixel64 PaintOver(Pixel64 bottom, Pixel64 colour, uint32_t x, uint32_t sourceShare) {
  // The result's alpha is the union of both opacities, and the colour is a mean weighted by what
  // each layer contributes to it. For an opaque bottom, x = 32768 and sourceShare = 32767, alpha
  // is 32768 + 65535 - 32768 = 65535 and the bottom's colour keeps 32767/65535 of the result.
  const uint64_t b = bottom.alpha;
  const uint64_t alpha = x + b - (uint64_t{x} * b) / kFull;
  // Alpha is 0 only when both layers are fully transparent; returning here avoids a division by
  // zero and keeps the bottom's hidden colour.
  if (alpha == 0) return bottom;
  const uint64_t total = alpha * kFull;
  // The weights are unsigned, so the cap keeps effectWeight from wrapping. For a sourceShare up to
  // 65535 the product does not exceed total and the cap changes nothing.
  const uint64_t sourceWeight = std::min<uint64_t>(b * sourceShare, total);
  const uint64_t effectWeight = total - sourceWeight;
  auto channel = [&](uint16_t c, uint16_t s) {
    return static_cast<uint16_t>((c * effectWeight + s * sourceWeight + total / 2) / total);
  };
  return Pixel64{channel(colour.blue, bottom.blue), channel(colour.green, bottom.green),
                 channel(colour.red, bottom.red), static_cast<uint16_t>(alpha)};
}

bool IsResultCode(int32_t code) {
  // The range test relies on the codes from kResultFinal to kResultPaintOver being consecutive;
  // kResultShadow lies apart from them, and the numbers between are refused.
  return (code >= kResultFinal && code <= kResultPaintOver) || code == kResultShadow;
}

namespace {

// The merge of a pixel the selection covers (coverage > 0) for one code; the shadow's
// takes no coverage.
template <int32_t code>
inline Pixel64 MergeCovered(const Pixel64& s, const Pixel64& b, uint16_t coverage) {
  // The code is a template argument, so the choice is made at compile time and the loops in
  // MergeSpan carry no branch on it for each pixel.
  if constexpr (code == kResultFinal) {
    return b;
  } else if constexpr (code == kResultColorKeepAlpha) {
    return Pixel64{b.blue, b.green, b.red, s.alpha};
  } else if constexpr (code == kResultPaint || code == kResultShadow) {
    // The shadow's alpha already leaves out the selected content (see canvas.h).
    return PaintOver(s, b, b.alpha, static_cast<uint32_t>(kFull - b.alpha));
  } else if constexpr (code == kResultFiltered) {
    // Here the buffer's alpha is only a blend weight and never becomes the pixel's alpha. At
    // weight 0 the bitmap's colour stays, at 65535 the buffer's replaces it.
    return Pixel64{Blend(b.blue, s.blue, b.alpha), Blend(b.green, s.green, b.alpha),
                   Blend(b.red, s.red, b.alpha), s.alpha};
  } else {
    // Stops compilation if a code without a branch of its own ends up here, instead of merging it
    // silently as paint over.
    static_assert(code == kResultPaintOver);
    // The buffer's colour already contains the bitmap's, so the bitmap's share follows the
    // coverage and not the paint's opacity. At coverage 65535 the share is 0 and the buffer's
    // colour is taken as it is; a share of 65535 - b.alpha would mix the bitmap in a second time.
    return PaintOver(s, b, b.alpha, static_cast<uint32_t>(kFull - coverage));
  }
}

// Merges n buffer pixels into n bitmap pixels; `coverage` holds the selection's 8-bit
// coverage of each, or is null where everything is covered fully.
template <int32_t code>
void MergeSpan(Pixel64* bitmap, const Pixel64* buffer, const uint8_t* coverage, int64_t n) {
  // A shadow takes this path even when a coverage row is given, because it must also appear where
  // the selection covers nothing. The 65535 passed on stands for full coverage.
  if (code == kResultShadow || !coverage) {
    for (int64_t i = 0; i < n; ++i) bitmap[i] = MergeCovered<code>(bitmap[i], buffer[i], 65535);
    return;
  }
  for (int64_t i = 0; i < n; ++i) {
    // Skipping uncovered pixels is what keeps everything outside the selection unchanged: a final
    // or filtered buffer would otherwise overwrite it.
    if (coverage[i] != 0) bitmap[i] = MergeCovered<code>(bitmap[i], buffer[i], Widen(coverage[i]));
  }
}

// MergeSpan for a code known only at run time (one of IsResultCode's).
void MergeRow(int32_t code, Pixel64* bitmap, const Pixel64* buffer, const uint8_t* coverage,
              int64_t n) {
  // Turns the run-time code into a template instance once per row. A code not listed leaves the
  // row as it was, so callers check it with IsResultCode first.
  switch (code) {
    case kResultFinal:
      return MergeSpan<kResultFinal>(bitmap, buffer, coverage, n);
    case kResultColorKeepAlpha:
      return MergeSpan<kResultColorKeepAlpha>(bitmap, buffer, coverage, n);
    case kResultPaint:
      return MergeSpan<kResultPaint>(bitmap, buffer, coverage, n);
    case kResultFiltered:
      return MergeSpan<kResultFiltered>(bitmap, buffer, coverage, n);
    case kResultPaintOver:
      return MergeSpan<kResultPaintOver>(bitmap, buffer, coverage, n);
    case kResultShadow:
      return MergeSpan<kResultShadow>(bitmap, buffer, coverage, n);
  }
}

}  // namespace

// The single-pixel form of MergeRow, following the same rules. For an unknown code out is left
// untouched; out may be the same object as s, as each merge result is complete before it is
// assigned.
bool MergePixel(int32_t code, const Pixel64& s, const Pixel64& b, uint16_t coverage, Pixel64& out) {
  if (!IsResultCode(code)) return false;
  // Must come before the coverage test below, which would drop the shadow from pixels outside the
  // selection.
  if (code == kResultShadow) {
    out = MergeCovered<kResultShadow>(s, b, coverage);
    return true;
  }
  if (coverage == 0) {
    out = s;
    return true;
  }
  switch (code) {
    case kResultFinal:
      out = MergeCovered<kResultFinal>(s, b, coverage);
      break;
    case kResultColorKeepAlpha:
      out = MergeCovered<kResultColorKeepAlpha>(s, b, coverage);
      break;
    case kResultPaint:
      out = MergeCovered<kResultPaint>(s, b, coverage);
      break;
    case kResultFiltered:
      out = MergeCovered<kResultFiltered>(s, b, coverage);
      break;
    case kResultPaintOver:
      out = MergeCovered<kResultPaintOver>(s, b, coverage);
      break;
  }
  return true;
}

// ---- services --------------------------------------------------------------------------------

const std::vector<PathSegment>* CanvasServices::Segments(int32_t path) const {
  // The pointer leads into the map's own entry. Adding other paths does not move that entry, but
  // destroying this path makes the pointer invalid.
  auto it = paths_.find(path);
  return it == paths_.end() ? nullptr : &it->second;
}

std::vector<PathSegment>* CanvasServices::Find(const int32_t* path) {
  // A null handle pointer and an unknown handle both give null, so the path operations answer
  // E_INVALIDARG for either, before they look at their other arguments.
  if (!path) return nullptr;
  auto it = paths_.find(*path);
  return it == paths_.end() ? nullptr : &it->second;
}

HRESULT STDMETHODCALLTYPE CanvasServices::ServicesReserved0() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CanvasServices::ConvertColor(Pixel64* out, const uint16_t source[4]) {
  if (!out || !source) return E_POINTER;
  const double lightness = source[0] / 65535.0;
  const double saturation = source[1] / 65535.0;
  // 65536 steps make one turn, so a hue that runs past 16 bits and is truncated keeps
  // going round the circle.
  const double hue = source[2] / 65536.0;
  double red = lightness, green = lightness, blue = lightness;
  if (saturation > 0.0) {
    // high and low are placed so that their mean is the lightness. Lightness 0.25 with saturation
    // 1 gives high 0.5 and low 0; at lightness 0 or 1 both coincide, which makes black or white at
    // any hue.
    const double high = lightness <= 0.5 ? lightness * (1.0 + saturation)
                                         : lightness + saturation - lightness * saturation;
    const double low = 2.0 * lightness - high;
    // The three channels follow one curve, a third of a turn apart. At hue 1/6 red reads it at 1/2
    // and green at 1/6, both high, while blue reads it at 5/6 and is low: yellow.
    red = HueChannel(low, high, hue + 1.0 / 3.0);
    green = HueChannel(low, high, hue);
    blue = HueChannel(low, high, hue - 1.0 / 3.0);
  }
  *out = Pixel64{ToChannel(blue), ToChannel(green), ToChannel(red), source[3]};
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::CreatePath(int32_t* path) {
  if (!path) return E_POINTER;
  // Handles are positive 32-bit values; 0 never names a path.
  if (nextPath_ <= 0) nextPath_ = 1;
  while (paths_.count(nextPath_)) ++nextPath_;
  *path = nextPath_++;
  // Indexing the map inserts an empty segment list, so the new handle is known to the other
  // operations before anything is added to it.
  paths_[*path];
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::DestroyPath(int32_t* path) {
  if (!path) return E_POINTER;
  // Destroying through the same variable a second time fails here: the first call set it to 0,
  // which names no path.
  if (paths_.erase(*path) == 0) return E_INVALIDARG;
  *path = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::ServicesReserved4() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CanvasServices::AddLine(int32_t* path, const int32_t p0[2],
                                                  const int32_t p1[2]) {
  std::vector<PathSegment>* segments = Find(path);
  if (!segments) return E_INVALIDARG;
  if (!p0 || !p1) return E_POINTER;
  segments->push_back(PathSegment{{p0[0], p0[1]}, {p1[0], p1[1]}});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::AddBezier(int32_t* path, const int32_t p0[2],
                                                    const int32_t c1[2], const int32_t c2[2],
                                                    const int32_t p3[2]) {
  std::vector<PathSegment>* segments = Find(path);
  if (!segments) return E_INVALIDARG;
  if (!p0 || !c1 || !c2 || !p3) return E_POINTER;
  // Flattened into n pieces of equal parameter steps. The chords of such pieces stray
  // from the curve by at most max |B''| / (8 n^2), and |B''| <= 6 max(|p0 - 2 c1 + c2|,
  // |c1 - 2 c2 + p3|), so n = sqrt(0.75 max / tolerance) keeps within the tolerance.
  auto second = [](const int32_t* a, const int32_t* b, const int32_t* c) {
    // The length of the second difference of three control points; dividing by 16384 turns 18.14
    // units into pixels, the unit of kBezierTolerance.
    return std::hypot(double(a[0]) - 2.0 * b[0] + c[0], double(a[1]) - 2.0 * b[1] + c[1]) / 16384.0;
  };
  // For control points (0,0), (0,100), (100,100) and (100,0) in pixels both differences are about
  // 141.4 long, so sqrt(0.75 * 141.4 / 0.1) = 32.6 gives 33 pieces. Evenly spaced points on a line
  // give a bend of 0, which the clamp below raises to one piece, so that the end point is still
  // reached.
  const double bend = std::max(second(p0, c1, c2), second(c1, c2, p3));
  const int pieces = static_cast<int>(std::clamp(
      std::ceil(std::sqrt(0.75 * bend / kBezierTolerance)), 1.0, double(kMaxBezierPieces)));
  int32_t previous[2] = {p0[0], p0[1]};
  for (int i = 1; i <= pieces; ++i) {
    const double t = double(i) / pieces;
    const double u = 1.0 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    int32_t next[2];
    for (int k = 0; k < 2; ++k) {
      // The last piece ends on p3 exactly and not on a rounded evaluation of the curve, so a
      // following segment that starts at p3 joins without a gap.
      next[k] = (i == pieces) ? p3[k]
                              : static_cast<int32_t>(std::llround(w0 * p0[k] + w1 * c1[k] +
                                                                  w2 * c2[k] + w3 * p3[k]));
    }
    // Each piece starts at the rounded end of the one before, which keeps the flattened curve
    // connected.
    segments->push_back(PathSegment{{previous[0], previous[1]}, {next[0], next[1]}});
    previous[0] = next[0];
    previous[1] = next[1];
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::TranslatePath(int32_t* path, const int32_t delta[2]) {
  std::vector<PathSegment>* segments = Find(path);
  if (!segments) return E_INVALIDARG;
  if (!delta) return E_POINTER;
  // Positions saturate at the ends of the 32-bit range instead of wrapping.
  auto move = [](int32_t& value, int32_t by) {
    // The sum is formed in 64 bits, so the clamp sees the true value: 2147483000 moved by 1000
    // stops at 2147483647.
    value = static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + by, INT32_MIN, INT32_MAX));
  };
  for (PathSegment& s : *segments) {
    move(s.p0[0], delta[0]);
    move(s.p0[1], delta[1]);
    move(s.p1[0], delta[0]);
    move(s.p1[1], delta[1]);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::GetSegment(int32_t path, int32_t* index, int32_t p0[2],
                                                     int32_t p1[2]) {
  const std::vector<PathSegment>* segments = Segments(path);
  if (!segments) return E_INVALIDARG;
  if (!index || !p0 || !p1) return E_POINTER;
  // An index outside the list, negative ones included, ends the enumeration with S_FALSE and
  // leaves the index and both points unchanged. A caller starts at 0 and repeats the call while it
  // gets S_OK.
  if (*index < 0 || static_cast<size_t>(*index) >= segments->size()) return S_FALSE;
  const PathSegment& s = (*segments)[static_cast<size_t>(*index)];
  p0[0] = s.p0[0];
  p0[1] = s.p0[1];
  p1[0] = s.p1[0];
  p1[1] = s.p1[1];
  ++*index;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::GetSegmentCount(int32_t path, int32_t* count) {
  const std::vector<PathSegment>* segments = Segments(path);
  if (!segments) return E_INVALIDARG;
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(segments->size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::SetPrompt(const char* text) {
  // The text is copied, so the caller's buffer need not outlive the call; null clears the prompt.
  prompt_ = text ? text : "";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::SetInfo(const char* text) {
  info_ = text ? text : "";
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CanvasServices::FormatColour(char* buffer, int32_t size, Pixel64 colour) {
  // The longest text, with 255 in all four channels, has 23 characters, so only the caller's
  // buffer can cut it.
  char text[64];
  std::snprintf(text, sizeof(text), "R:%u G:%u B:%u A:%u", Narrow(colour.red), Narrow(colour.green),
                Narrow(colour.blue), Narrow(colour.alpha));
  return CopyText(buffer, size, text);
}

HRESULT STDMETHODCALLTYPE CanvasServices::GetPickHint(char* buffer, int32_t size) {
  return CopyText(buffer, size, "click to pick the paint colour, right-click the alternate colour");
}

HRESULT STDMETHODCALLTYPE CanvasServices::GetZoomHint(char* buffer, int32_t size) {
  return CopyText(buffer, size, "click to zoom in, right-click to zoom out");
}

HRESULT STDMETHODCALLTYPE CanvasServices::GetSelectionHint(char* buffer, int32_t size) {
  return CopyText(buffer, size, "the enclosed area joins the selection");
}

// ---- canvas ------------------------------------------------------------------------------------

Canvas::Canvas(const Image& source, Image& target)
    : WithServices<IBitmapCanvas>(&services_), source_(source), target_(target) {}

HRESULT STDMETHODCALLTYPE Canvas::GetSelection(ISelectionMask** out) {
  if (!out) return E_POINTER;
  *out = selection_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved1() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved2() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved6() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved10() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved12() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved14() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved16() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved17() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved18() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved19() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved20() {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE Canvas::CanvasReserved21() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE Canvas::PutPixels(FilterRegion* region, int32_t code) {
  if (!region) return E_POINTER;
  if (!IsResultCode(code)) return E_INVALIDARG;
  int64_t width = 0, height = 0;
  if (!RecordSize(region->left, region->top, region->right, region->bottom, region->pixels, width,
                  height)) {
    return E_INVALIDARG;
  }
  if (region->format != kPixelFormat64) return E_INVALIDARG;
  // Counted once the record is valid, even if it lies wholly outside the bitmap and changes no
  // pixel.
  ++handBacks_;
  lastCode_ = code;
  // Only the part inside the bitmap is merged.
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{region->top});
  const int64_t lastRow = std::min<int64_t>(height, int64_t{target_.height} - region->top);
  const int64_t firstColumn = std::max<int64_t>(0, -int64_t{region->left});
  const int64_t lastColumn = std::min<int64_t>(width, int64_t{target_.width} - region->left);
  MarkChanged(region->left, region->top, firstRow, lastRow, firstColumn, lastColumn);
  if (firstRow >= lastRow || firstColumn >= lastColumn) return S_OK;
  // Row by row: the columns inside the bitmap are covered fully without a selection, and
  // with one take its coverage row.
  const int64_t count = lastColumn - firstColumn;
  const int32_t firstX = static_cast<int32_t>(region->left + firstColumn);
  std::vector<uint8_t> coverage(selection_ ? static_cast<size_t>(count) : 0);
  for (int64_t row = firstRow; row < lastRow; ++row) {
    // Buffer rows go up from the canvas's bottom while the image is stored from the top, so the
    // row is flipped for the target and the selection alike.
    const int32_t y = FlipRow(static_cast<int32_t>(region->top + row), target_.height);
    if (selection_) SelectionRow(*selection_, firstX, y, count, coverage.data());
    // The buffer is stepped by its full width although only count pixels are merged; stepping by
    // count would shear every record clipped at a side.
    MergeRow(code, &target_.at(firstX, y), region->pixels + row * width + firstColumn,
             selection_ ? coverage.data() : nullptr, count);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::StrokePath(int32_t* path, int32_t kind, int32_t arg) {
  if (!path) return E_POINTER;
  // An installed handler takes over before the handle is looked up, so it has to deal with unknown
  // handles itself. Without one, kind and arg have no effect.
  if (strokePath_) return strokePath_(path, kind, arg);
  const std::vector<PathSegment>* segments = services_.Segments(*path);
  if (!segments) return E_INVALIDARG;
  // Every pixel the segments pass through is painted once, even where segments meet.
  std::vector<std::pair<int32_t, int32_t>> pixels;
  for (const PathSegment& s : *segments) {
    int32_t x0 = PixelOf(s.p0[0]), y0 = PixelOf(s.p0[1]);
    const int32_t x1 = PixelOf(s.p1[0]), y1 = PixelOf(s.p1[1]);
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's line walk: error tells which axis is behind, and a step may advance both. From
    // (0,0) to (3,1) it visits (0,0), (1,0), (2,1), (3,1). A segment within one pixel yields just
    // that pixel.
    int64_t error = int64_t{dx} + dy;
    for (;;) {
      // Pixels off the bitmap are left out, but the walk goes on, as the line may still enter it.
      if (target_.contains(x0, y0)) pixels.emplace_back(FlipRow(y0, target_.height), x0);
      if (x0 == x1 && y0 == y1) break;
      const int64_t twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }
  // Sorting brings repeated pixels together for unique to remove. Painting one twice would make
  // translucent paint denser where segments meet or cross.
  std::sort(pixels.begin(), pixels.end());
  pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
  const Pixel64 colour = colors_.paint;
  for (const auto& [y, x] : pixels) {
    const int32_t canvasY = FlipRow(y, target_.height);
    MarkChanged(x, canvasY, 0, 1, 0, 1);
    // Paint alpha times selection coverage: with both at 32768 the opacity is 16384. Pixels of
    // opacity 0 keep their value but have already been added to the changed rectangle.
    const uint32_t opacity =
        static_cast<uint32_t>(uint64_t{colour.alpha} * CoverageAt(x, y) / kFull);
    Pixel64& pixel = target_.at(x, y);
    pixel = PaintOver(pixel, colour, opacity, static_cast<uint32_t>(kFull - opacity));
  }
  return S_OK;
}

void Canvas::MarkChanged(int32_t left, int32_t top, int64_t firstRow, int64_t lastRow,
                         int64_t firstColumn, int64_t lastColumn) {
  if (firstRow >= lastRow || firstColumn >= lastColumn) return;
  const RECT r{static_cast<int32_t>(left + firstColumn), static_cast<int32_t>(top + firstRow),
               static_cast<int32_t>(left + lastColumn), static_cast<int32_t>(top + lastRow)};
  // An empty rectangle is replaced and not united with, since its zeros would stretch the result
  // to the canvas origin.
  if (changed_.right <= changed_.left || changed_.bottom <= changed_.top) {
    changed_ = r;
    return;
  }
  changed_ = RECT{std::min(changed_.left, r.left), std::min(changed_.top, r.top),
                  std::max(changed_.right, r.right), std::max(changed_.bottom, r.bottom)};
}

HRESULT STDMETHODCALLTYPE Canvas::RenderTool(RECT* out) {
  if (!out) return E_POINTER;
  *out = RECT{0, 0, 0, 0};
  if (!renderTool_) return E_NOTIMPL;
  return renderTool_(out);
}

HRESULT STDMETHODCALLTYPE Canvas::GetPixels(PixelRequest* request) {
  if (!request) return E_POINTER;
  int64_t width = 0, height = 0;
  if (!RecordSize(request->left, request->top, request->right, request->bottom, request->pixels,
                  width, height)) {
    return E_INVALIDARG;
  }
  if (request->format != kPixelFormat32 && request->format != kPixelFormat64) return E_INVALIDARG;
  // Tested before the source, so an empty request succeeds even on an empty image and is not
  // recorded in read_.
  if (width == 0 || height == 0) return S_OK;
  if (source_.empty()) return E_FAIL;
  {
    const RECT r{request->left, request->top, request->right, request->bottom};
    // Overlap of half-open rectangles: ones that only touch at an edge do not count. The request
    // is compared unclipped, so read_ may reach beyond the bitmap.
    if (changed_.right > changed_.left && r.left < changed_.right && changed_.left < r.right &&
        r.top < changed_.bottom && changed_.top < r.bottom) {
      readChanged_ = true;
    }
    read_ = read_.right > read_.left
                ? RECT{std::min(read_.left, r.left), std::min(read_.top, r.top),
                       std::max(read_.right, r.right), std::max(read_.bottom, r.bottom)}
                : r;
  }
  // Columns left of the bitmap repeat its first column, those right of it its last: a
  // row is a run of the one, the bitmap's own columns and a run of the other.
  const int64_t bitmapWidth = source_.width;
  // For a bitmap 100 wide and a request from -5 to 10, before is 5, inside 10 and firstX 0. A
  // request wholly to one side gets inside = 0 and consists of edge pixels only.
  const int64_t before = std::clamp<int64_t>(-int64_t{request->left}, 0, width);
  const int64_t inside = std::clamp<int64_t>(bitmapWidth - request->left, before, width) - before;
  const int64_t firstX = std::max<int64_t>(0, request->left);
  auto copyRow = [&](const Pixel64* source, auto* out, auto convert) {
    std::fill(out, out + before, convert(source[0]));
    for (int64_t i = 0; i < inside; ++i) out[before + i] = convert(source[firstX + i]);
    std::fill(out + before + inside, out + width, convert(source[bitmapWidth - 1]));
  };
  for (int64_t row = 0; row < height; ++row) {
    // Rows are clamped in the canvas frame and then flipped, so requests above or below the bitmap
    // repeat its nearest row.
    const int32_t y = FlipRow(static_cast<int32_t>(std::clamp<int64_t>(
                                  request->top + row, 0, int64_t{source_.height} - 1)),
                              source_.height);
    const Pixel64* source = rows_ ? rows_->Row(y) : &source_.at(0, y);
    const size_t offset = static_cast<size_t>(row * width);
    if (request->format == kPixelFormat64) {
      copyRow(source, static_cast<Pixel64*>(request->pixels) + offset,
              [](const Pixel64& p) { return p; });
    } else {
      copyRow(source, static_cast<Pixel32*>(request->pixels) + offset, [](const Pixel64& p) {
        return Pixel32{Narrow(p.blue), Narrow(p.green), Narrow(p.red), Narrow(p.alpha)};
      });
    }
  }
  return S_OK;
}

HRESULT Canvas::PaintMask(const FilterRegion* region) {
  int64_t width = 0, height = 0;
  if (!RecordSize(region->left, region->top, region->right, region->bottom, region->pixels, width,
                  height)) {
    return E_INVALIDARG;
  }
  if (region->format != kPixelFormat64) return E_INVALIDARG;
  ++handBacks_;
  lastCode_ = kResultPaint;
  const Pixel64 colour = colors_.paint;
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{region->top});
  const int64_t lastRow = std::min<int64_t>(height, int64_t{target_.height} - region->top);
  const int64_t firstColumn = std::max<int64_t>(0, -int64_t{region->left});
  const int64_t lastColumn = std::min<int64_t>(width, int64_t{target_.width} - region->left);
  // Only the pixels actually painted count as changed.
  int64_t paintedTop = height, paintedBottom = 0, paintedLeft = width, paintedRight = 0;
  for (int64_t row = firstRow; row < lastRow; ++row) {
    const int32_t y = FlipRow(static_cast<int32_t>(region->top + row), target_.height);
    const Pixel64* mask = region->pixels + row * width;
    for (int64_t column = firstColumn; column < lastColumn; ++column) {
      const int32_t x = static_cast<int32_t>(region->left + column);
      // Each product is divided by 65535 before the next factor, so three full factors give
      // exactly 65535 and the shortcut below is met. Mask 65535, paint alpha 32768 and full
      // coverage give 32768.
      const uint64_t opacity =
          uint64_t{mask[column].alpha} * colour.alpha / kFull * CoverageAt(x, y) / kFull;
      if (opacity == 0) continue;
      Pixel64& pixel = target_.at(x, y);
      // Full opacity gives the colour itself, as PaintOver would.
      pixel = opacity == kFull ? Pixel64{colour.blue, colour.green, colour.red, 65535}
                               : PaintOver(pixel, colour, static_cast<uint32_t>(opacity),
                                           static_cast<uint32_t>(kFull - opacity));
      paintedTop = std::min(paintedTop, row);
      // Rows are visited in rising order, so the latest painted row is the lowest bound needed
      // without a comparison.
      paintedBottom = row + 1;
      paintedLeft = std::min(paintedLeft, column);
      paintedRight = std::max(paintedRight, column + 1);
    }
  }
  MarkChanged(region->left, region->top, paintedTop, paintedBottom, paintedLeft, paintedRight);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::CompositeMask(FilterRegion* region) {
  if (!region) return E_POINTER;
  return PaintMask(region);
}

HRESULT STDMETHODCALLTYPE Canvas::CompositeRegion(FilterRegion* region) {
  if (!region) return E_POINTER;
  // Paint through this entry uses the host's paint colour and reads only the buffer's alpha,
  // whereas PutPixels with the same code takes the colour from the buffer. With a handler set,
  // PaintMask does not run, so no hand-back is counted here.
  if (region->resultCode == kResultPaint) {
    return paintRegion_ ? paintRegion_(region) : PaintMask(region);
  }
  return PutPixels(region, region->resultCode);
}

HRESULT STDMETHODCALLTYPE Canvas::GetColor(Pixel64* out) {
  if (!out) return E_POINTER;
  *out = colors_.paint;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::GetAlternateColor(Pixel64* out) {
  if (!out) return E_POINTER;
  *out = colors_.alternate;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::GetReplaceColor(Pixel64* out) {
  if (!out) return E_POINTER;
  *out = colors_.replace;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::GetCanvasInfo(CanvasInfo* out) {
  if (!out) return E_POINTER;
  *out = CanvasInfo{antialias_ ? 1 : 0, target_.width, target_.height};
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::PickColour(const Pixel64* color, int32_t target, uint32_t flags) {
  if (!color) return E_POINTER;
  switch (target) {
    case 0:
      colors_.paint = *color;
      return S_OK;
    case 1:
      colors_.alternate = *color;
      return S_OK;
    case 2:
      colors_.replace = *color;
      return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE Canvas::ZoomAt(const int32_t point[2], int32_t target, uint32_t flags) {
  if (!point) return E_POINTER;
  if (target < 0 || target > 2) return E_INVALIDARG;
  // Every accepted request is recorded, including those that find the zoom at its limit; the point
  // is only stored and does not affect the factor.
  zoomRequests_.push_back(ZoomRequest{{point[0], point[1]}, target, flags});
  // Five steps in from 1.0 reach 32, and a sixth leaves it there. The handler below is called
  // after each accepted request, even if the factor stayed the same.
  zoom_ = target == 0   ? std::min(zoom_ * 2.0, 32.0)
          : target == 1 ? std::max(zoom_ / 2.0, 1.0 / 32.0)
                        : 1.0;
  if (zoomChanged_) zoomChanged_(zoom_);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::Progress(float fraction) {
  // Without a handler the work always continues; E_ABORT arises only from a handler that returns
  // false.
  if (progress_ && !progress_(fraction)) return E_ABORT;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE Canvas::SetCanvasState(int32_t on) {
  canvasState_ = on;
  return S_OK;
}

}  // namespace kelv::host
