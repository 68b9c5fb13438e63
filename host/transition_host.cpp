// The host's frames for transitions.
#include "host/transition_host.h"

#include <algorithm>
#include <cmath>

#include "host/canvas.h"

namespace kelv::host {
namespace {

// Full opacity of a 16-bit channel. The two weights ComposeOver passes on add up to this value.
constexpr uint32_t kFull = 65535;

// Fields are filled by position, so the order blue, green, red, alpha has to match the struct.
Pixel64 ToPixel64(const Pixel32& p) {
  return Pixel64{Widen(p.blue), Widen(p.green), Widen(p.red), Widen(p.alpha)};
}

Pixel32 ToPixel32(const Pixel64& p) {
  return Pixel32{Narrow(p.blue), Narrow(p.green), Narrow(p.red), Narrow(p.alpha)};
}

// Equal edges pass: an empty rectangle is valid and moves no pixels, but Read and Write still
// refuse a null buffer for it.
bool ValidRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return left <= right && top <= bottom;
}

}  // namespace

Pixel64 ComposeOver(const Pixel64& frame, const Pixel64& written) {
  // An opaque pixel hides the frame completely, so it skips the arithmetic and is stored exactly.
  // An alpha of 16384 instead gives weights 16384 and 49151.
  if (written.alpha == kFull) return written;
  return PaintOver(frame, written, written.alpha, kFull - written.alpha);
}

// The handle is the frame's position plus one: the first frame gets 1 and sits at index 0. Adding
// may reallocate the vector, so pointers obtained from Find before the call must not be used after
// it, while handles stay valid.
uint32_t TransitionFrames::Add(Image image) {
  frames_.push_back(std::move(image));
  return static_cast<uint32_t>(frames_.size());
}

Image* TransitionFrames::Find(uint32_t handle) {
  // Zero is tested first because handle - 1 would wrap around for it.
  if (handle == 0 || handle > frames_.size()) return nullptr;
  return &frames_[handle - 1];
}

const Image* TransitionFrames::Find(uint32_t handle) const {
  if (handle == 0 || handle > frames_.size()) return nullptr;
  return &frames_[handle - 1];
}

// Fills the whole buffer, tightly packed with right - left pixels per row. Buffer row 0 is the
// rectangle's smallest canvas y, so the picture comes out bottom row first: with height 100 and
// top 10, row 0 reads picture row 89 and row 1 reads 88.
template <class Pixel, class Convert>
HRESULT TransitionFrames::Read(uint32_t frame, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, Pixel* buffer, Convert convert) {
  const Image* image = Find(frame);
  if (!image || !ValidRect(left, top, right, bottom)) return E_INVALIDARG;
  if (!buffer) return E_POINTER;
  // Widened before subtracting, since the distance between two 32-bit edges may not fit in 32
  // bits.
  const int64_t width = int64_t{right} - left;
  for (int64_t row = 0; row < int64_t{bottom} - top; ++row) {
    // Canvas row y is picture row height - 1 - y.
    const int64_t y = image->height - 1 - (top + row);
    Pixel* out = buffer + row * width;
    for (int64_t column = 0; column < width; ++column) {
      const int64_t x = left + column;
      // Tested in 64 bits before the casts below, so a far-off coordinate cannot be cut down to
      // one that looks valid.
      const bool inside = x >= 0 && y >= 0 && x < image->width && y < image->height;
      out[column] =
          inside ? convert(image->at(static_cast<int32_t>(x), static_cast<int32_t>(y))) : Pixel{};
    }
  }
  return S_OK;
}

// Uses the same buffer layout as Read, but limits the loops up front instead of testing each
// pixel.
template <class Pixel, class Convert>
HRESULT TransitionFrames::Write(uint32_t frame, int32_t left, int32_t top, int32_t right,
                                int32_t bottom, const Pixel* buffer, Convert convert) {
  Image* image = Find(frame);
  if (!image || !ValidRect(left, top, right, bottom)) return E_INVALIDARG;
  if (!buffer) return E_POINTER;
  const int64_t width = int64_t{right} - left;
  // Only the part inside the frame is visited.
  const int64_t firstRow = std::max<int64_t>(0, -int64_t{top});
  // With top -3, bottom 7 and a frame 5 rows high, firstRow is 3 and lastRow is min(10, 8) = 8, so
  // buffer rows 3 to 7 land on canvas rows 0 to 4. A rectangle wholly outside leaves an empty
  // range and still returns S_OK.
  const int64_t lastRow = std::min<int64_t>(int64_t{bottom} - top, int64_t{image->height} - top);
  const int64_t firstColumn = std::max<int64_t>(0, -int64_t{left});
  const int64_t lastColumn = std::min<int64_t>(width, int64_t{image->width} - left);
  for (int64_t row = firstRow; row < lastRow; ++row) {
    const auto y = static_cast<int32_t>(image->height - 1 - (top + row));
    // The stride is the full rectangle width even when columns are clipped, because the caller's
    // buffer still holds the clipped pixels.
    const Pixel* in = buffer + row * width;
    for (int64_t column = firstColumn; column < lastColumn; ++column) {
      Pixel64& target = image->at(static_cast<int32_t>(left + column), y);
      // Conversion comes first, so both pixel formats are composed at 16 bits per channel.
      target = ComposeOver(target, convert(in[column]));
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionFrames::ReadFramePixels32(uint32_t frame, int32_t left,
                                                              int32_t top, int32_t right,
                                                              int32_t bottom, Pixel32* buffer) {
  return Read(frame, left, top, right, bottom, buffer, ToPixel32);
}

HRESULT STDMETHODCALLTYPE TransitionFrames::ReadFramePixels(uint32_t frame, int32_t left,
                                                            int32_t top, int32_t right,
                                                            int32_t bottom, Pixel64* buffer) {
  return Read(frame, left, top, right, bottom, buffer, [](const Pixel64& p) { return p; });
}

HRESULT STDMETHODCALLTYPE TransitionFrames::WriteFramePixels32(uint32_t frame, int32_t left,
                                                               int32_t top, int32_t right,
                                                               int32_t bottom,
                                                               const Pixel32* buffer,
                                                               int32_t code) {
  // Checked before anything else, so a wrong code gives E_INVALIDARG even when the buffer is null.
  if (code != kResultFinal) return E_INVALIDARG;
  return Write(frame, left, top, right, bottom, buffer, ToPixel64);
}

HRESULT STDMETHODCALLTYPE TransitionFrames::WriteFramePixels(uint32_t frame, int32_t left,
                                                             int32_t top, int32_t right,
                                                             int32_t bottom,
                                                             const Pixel64* buffer) {
  return Write(frame, left, top, right, bottom, buffer, [](const Pixel64& p) { return p; });
}

HRESULT STDMETHODCALLTYPE TransitionFrames::BlendFrame(uint32_t source, uint32_t destination,
                                                       float weight) {
  const Image* from = Find(source);
  Image* to = Find(destination);
  if (!from || !to) return E_INVALIDARG;
  if (from->width != to->width || from->height != to->height) return E_INVALIDARG;
  // NaN needs its own test because clamp would let it through to lround. It counts as weight 0 and
  // leaves the destination's values unchanged.
  const double w = std::isnan(weight) ? 0.0 : std::clamp(static_cast<double>(weight), 0.0, 1.0);
  auto mix = [w](uint16_t d, uint16_t s) {
    // Works in double so that a source below the destination gives a negative step. From 1000
    // toward 3000 at 0.25 gives 1500. With w in 0..1 the result lies between the two inputs and
    // fits 16 bits.
    return static_cast<uint16_t>(std::lround(d + (static_cast<double>(s) - d) * w));
  };
  // One index serves both frames because their sizes were found equal above. Alpha is mixed like
  // the colours, which are not weighted by it.
  for (size_t i = 0; i < to->pixels.size(); ++i) {
    const Pixel64& s = from->pixels[i];
    Pixel64& d = to->pixels[i];
    d = Pixel64{mix(d.blue, s.blue), mix(d.green, s.green), mix(d.red, s.red),
                mix(d.alpha, s.alpha)};
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransitionFrames::CopyFrame(uint32_t source, uint32_t destination) {
  const Image* from = Find(source);
  Image* to = Find(destination);
  if (!from || !to) return E_INVALIDARG;
  // The same handle given twice skips the copy and still succeeds.
  if (from != to) *to = *from;
  return S_OK;
}

}  // namespace kelv::host
