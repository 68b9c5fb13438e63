// The host's document model.
#include "host/document.h"

#include <algorithm>
#include <utility>

namespace kelv::host {

// A name that fills all 40 characters has no terminator, so the scan stops at 40 and never reads
// past the array. Such a name loses its last character when ToLayerInfo writes it back.
LayerProperties FromLayerInfo(const LayerInfo& info) {
  LayerProperties p;
  size_t length = 0;
  while (length < 40 && info.name[length] != 0) ++length;
  p.name.assign(info.name, length);
  p.field80 = info.value80;
  p.field84 = info.value84;
  p.field88 = info.value88;
  p.field90 = info.value90;
  p.field94 = info.value94;
  p.field98 = info.value98;
  p.field100 = info.value100;
  return p;
}

LayerInfo ToLayerInfo(const LayerProperties& p) {
  // Zeroing the whole record first is what terminates the name: at most 39 characters are copied
  // over it.
  LayerInfo info{};
  size_t length = std::min<size_t>(p.name.size(), 39);
  std::copy_n(p.name.data(), length, info.name);
  info.value80 = p.field80;
  info.value84 = p.field84;
  info.value88 = p.field88;
  info.value90 = p.field90;
  info.value94 = p.field94;
  info.value98 = p.field98;
  info.value100 = p.field100;
  return info;
}

// Copied field by field so that the frames' pixels are not duplicated on the way; a new field of
// Document has to be added here too, or it falls back to its default in the copy.
Document Document::PropertiesOnly() const {
  Document d;
  d.width = width;
  d.height = height;
  d.dpiX = dpiX;
  d.dpiY = dpiY;
  d.firstFrame = firstFrame;
  d.frameDuration = frameDuration;
  d.flags = flags;
  d.documentClass = documentClass;
  d.sourceFormat = sourceFormat;
  d.sourcePaletteColors = sourcePaletteColors;
  d.background = background;
  d.layers = layers;
  return d;
}

Document Document::SinglePicture(Image image) {
  Document document;
  // The sizes are read before the image is moved into the frame below.
  document.width = image.width;
  document.height = image.height;
  document.layers.resize(1);
  Frame frame;
  frame.layers.push_back(std::move(image));
  document.frames.push_back(std::move(frame));
  return document;
}

// The blank images take the document's current size and layer count, so both must be set first.
// The returned reference holds until the next change to frames, as the vector may move its
// elements.
Frame& Document::AddFrame(int64_t duration) {
  Frame frame;
  frame.duration = duration;
  frame.layers.assign(layers.size(), Image(width, height));
  frames.push_back(std::move(frame));
  if (frames.size() > 1) {
    flags |= kDocumentSeveralFrames;
    documentClass = 2;
  }
  return frames.back();
}

Status Document::Validate() const {
  // Sizes are checked first, so the products further down are taken of positive numbers.
  if (width <= 0 || height <= 0) {
    return Status::Error("the document has no pixels (" + std::to_string(width) + " x " +
                         std::to_string(height) + ")");
  }
  if (frames.empty()) return Status::Error("the document has no frames");
  if (layers.empty()) return Status::Error("the document has no layers");
  for (size_t f = 0; f < frames.size(); ++f) {
    if (frames[f].layers.size() != layers.size()) {
      return Status::Error("frame " + std::to_string(f) + " has " +
                           std::to_string(frames[f].layers.size()) + " layers, the document " +
                           std::to_string(layers.size()));
    }
    for (size_t l = 0; l < layers.size(); ++l) {
      const Image& image = frames[f].layers[l];
      if (image.width != width || image.height != height ||
          image.pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return Status::Error("frame " + std::to_string(f) + " layer " + std::to_string(l) +
                             " is not " + std::to_string(width) + " x " + std::to_string(height));
      }
    }
  }
  return {};
}

void CompositeOver(Image& bottom, const Image& top) {
  const size_t count = std::min(bottom.pixels.size(), top.pixels.size());
  for (size_t i = 0; i < count; ++i) {
    const Pixel64& t = top.pixels[i];
    Pixel64& b = bottom.pixels[i];
    // These two cases, with the skip below, leave both alphas above 0 for the blend, so total is
    // never 0 as a divisor.
    if (t.alpha == 65535 || b.alpha == 0) {
      b = t;
      continue;
    }
    if (t.alpha == 0) continue;
    // Weights in units of 65535^2: the top's own coverage and what shows of the bottom.
    const uint64_t wt = uint64_t{t.alpha} * 65535u;
    // Half cover over an opaque pixel: t.alpha 32768 and b.alpha 65535 give weights 32768 * 65535
    // and 32767 * 65535, total 65535 * 65535. A blue of 65535 over 0 becomes 32768, and alpha
    // stays 65535.
    const uint64_t wb = uint64_t{b.alpha} * (65535u - t.alpha);
    const uint64_t total = wt + wb;
    auto mix = [&](uint16_t tc, uint16_t bc) {
      return static_cast<uint16_t>((tc * wt + bc * wb + total / 2) / total);
    };
    b.blue = mix(t.blue, b.blue);
    b.green = mix(t.green, b.green);
    b.red = mix(t.red, b.red);
    b.alpha = static_cast<uint16_t>((total + 32767) / 65535);
  }
}

// A frame number out of range, or a frame without layers, gives a blank picture of the document's
// size.
Image Document::Composite(int32_t frame) const& {
  if (frame < 0 || frame >= frameCount() || frames[frame].layers.empty())
    return Image(width, height);
  const std::vector<Image>& stack = frames[frame].layers;
  Image result = stack[0];
  for (size_t l = 1; l < stack.size(); ++l) CompositeOver(result, stack[l]);
  return result;
}

Image Document::Composite(int32_t frame) && {
  if (frame < 0 || frame >= frameCount() || frames[frame].layers.empty())
    return Image(width, height);
  std::vector<Image>& stack = frames[frame].layers;
  // The frame's bottom image is left moved-from, so the document must not be composited again.
  Image result = std::move(stack[0]);
  for (size_t l = 1; l < stack.size(); ++l) CompositeOver(result, stack[l]);
  return result;
}

int64_t PhysicalSize(int32_t pixels, int32_t dpi) {
  // Negative values get the default as well. The result drops its fraction: 100 pixels at 96 dpi
  // are 26,458,333 nm.
  if (dpi <= 0) dpi = 75;
  return static_cast<int64_t>(static_cast<long double>(pixels) * 25400000.0L / dpi);
}

}  // namespace kelv::host
