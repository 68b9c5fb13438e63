// Run-length encoding of BMP pixel data: RLE8 (8-bit pixels) and RLE4 (4-bit pixels),
// decoders and encoders. Rows are taken in buffer order (the first row in memory is the
// first row of the file); neither direction writes outside the buffers it is given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformats/progress.h"

namespace kelv {

// Where decoded pixels go: size writable bytes (at most stride x height) of rows of
// stride bytes.
struct RleDestination {
  uint8_t* buffer;
  size_t size;
  uint32_t stride;
  int32_t height;
};

// Decodes RLE8 data. Reports Progress(row / height) at every end of line; returns S_OK,
// or the negative progress result that stopped it. Input that ends early simply ends
// the picture; runs, absolute runs and deltas beyond the buffer are cut at its end.
HRESULT DecodeBmpRle8(const uint8_t* data, size_t length, const RleDestination& out,
                      const ProgressReporter& progress);
// Decodes RLE4 data, the first pixel of each byte in its high nibble.
HRESULT DecodeBmpRle4(const uint8_t* data, size_t length, const RleDestination& out,
                      const ProgressReporter& progress);

// Output bytes that always suffice for encoding height rows of stride bytes, whatever
// they hold (worst case: three-pixel RLE4 literals, plus the row and picture ends).
size_t BmpRleCapacity(uint32_t stride, int32_t height);

// Encodes height rows of stride bytes (padding included) into out. Reports
// Progress(0.25 x (row + 1) / height) after each row. Returns S_OK with *length set,
// E_FAIL when the output would not fit in capacity, or the negative progress result.
HRESULT EncodeBmpRle8(const uint8_t* pixels, uint32_t stride, int32_t height, uint8_t* out,
                      size_t capacity, size_t* length, const ProgressReporter& progress);
HRESULT EncodeBmpRle4(const uint8_t* pixels, uint32_t stride, int32_t height, uint8_t* out,
                      size_t capacity, size_t* length, const ProgressReporter& progress);

}  // namespace kelv
