// Pixels of a layered picture file: one layer on a canvas of the document's size, or
// the merged image, at 8 or 16 bits per channel, into a bottom-up host buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformats/progress.h"
#include "fileformats/psd/psd_document.h"

namespace kelv::psd {

// The host's buffer: rows bottom-up at stride bytes; pixels are blue, green, red,
// alpha of 1 byte (depth 8) or 2 bytes in host order (depth 16), or 1-byte indices for
// an indexed document's merged image.
struct Canvas {
  uint8_t* pixels = nullptr;
  size_t size = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
};

enum class PixelStatus {
  kOk,
  kReadError,    // the data the structure points at is not in the file
  kCancelled,    // the progress sink said stop
  kUnsupported,  // a merged image this reader does not know how to take
};

// Delivers layer (record order) on a transparent canvas: clipped to the canvas, opaque
// inside its rectangle until its transparency and mask channels say otherwise. A layer
// number beyond the records, an empty layer and a layer the structure marks unreadable
// give a transparent canvas.
PixelStatus ReadLayerPixels(Source& source, const Document& document, int32_t layer,
                            const Canvas& canvas, const ProgressReporter& progress);

// Delivers the merged image: gray as blue = green = red, RGB from the first three
// channels, CMYK with black applied, indexed as indices; opaque.
PixelStatus ReadMergedPixels(Source& source, const Document& document, const Canvas& canvas,
                             const ProgressReporter& progress);

}  // namespace kelv::psd
