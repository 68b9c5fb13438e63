// The pieces the transitions share.
#include "transitions/transition.h"

#include <cmath>
#include <limits>

namespace kelv {

// Supplies the transitions that work pixel by pixel with their input, arithmetic and output. A
// FramePair reads both frames into memory on construction and keeps the first failure as its
// status, which callers check before touching the pixels. MixPixel then changes the end buffer in
// place, with factors made by TruncSaturated, and Write sends the chosen buffer to the host.
int32_t TruncSaturated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

namespace {

size_t PixelCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

FramePair::FramePair(ITransitionHost* host, int32_t width, int32_t height, uint32_t startFrame,
                     uint32_t endFrame)
    : host_(host),
      width_(width),
      height_(height),
      count_(PixelCount(width, height)),
      // One spare pixel keeps an empty frame's buffers non-null.
      start_(count_ + 1),
      end_(count_ + 1) {
  if (!start_ || !end_) {
    status_ = E_OUTOFMEMORY;
    return;
  }
  // Nothing is read for an empty frame; status_ stays S_OK and Write does nothing either.
  if (count_ == 0) return;
  status_ = host_->ReadFramePixels32(startFrame, 0, 0, width_, height_, start_.get());
  if (status_ < 0) return;
  status_ = host_->ReadFramePixels32(endFrame, 0, 0, width_, height_, end_.get());
}

HRESULT FramePair::Write(uint32_t destinationFrame, const Pixel32* pixels) const {
  if (count_ == 0) return S_OK;
  return host_->WriteFramePixels32(destinationFrame, 0, 0, width_, height_, pixels, 1000);
}

void MixPixel(const Pixel32& s, Pixel32& e, int32_t a) {
  // A clear end pixel has no colour to mix, so the start's colour stays and only its alpha fades
  // out.
  if (e.alpha == 0) {
    e.blue = s.blue;
    e.green = s.green;
    e.red = s.red;
    e.alpha = static_cast<uint8_t>(((255 - a) * s.alpha) / 255);
    return;
  }
  if (s.alpha == 0) {
    e.alpha = static_cast<uint8_t>((a * e.alpha) / 255);
    return;
  }
  const int32_t t = (a * e.alpha) / 255;
  // The combined coverage of both layers, s + t - s * t with 255 standing for 1.
  const auto u = static_cast<uint8_t>(s.alpha + t - (s.alpha * t) / 255);
  if (u == 0) {
    e.alpha = 0;
    return;
  }
  // The end's share of the colour; u is not 0 here. With both alphas 255 and a = 102, o is 102,
  // and a channel going from 0 to 200 becomes 80.
  const auto o = static_cast<uint8_t>((a * e.alpha) / u);
  auto channel = [o](uint8_t sk, uint8_t ek) {
    return static_cast<uint8_t>(sk + ((ek - sk) * o) / 255);
  };
  e.blue = channel(s.blue, e.blue);
  e.green = channel(s.green, e.green);
  e.red = channel(s.red, e.red);
  e.alpha = u;
}

}  // namespace kelv
