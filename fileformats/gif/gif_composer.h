// Composing the frames of a parsed GIF stream: every image drawn over what the earlier
// images left with their disposal, delivered as the host's bottom-up buffers. The canvas
// of the frame composed last (and, when its disposal restores, the canvas before it) is
// kept, so that reading the frames front to back decodes each image once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformats/gif/gif_lzw.h"
#include "fileformats/gif/gif_stream.h"
#include "fileformats/progress.h"

namespace kelv {

class GifComposer {
 public:
  GifComposer() = default;
  ~GifComposer();
  GifComposer(const GifComposer&) = delete;
  GifComposer& operator=(const GifComposer&) = delete;

  // Decides the delivery format for stream (kept by reference) and forgets any canvas.
  // Indexed delivery when every image indexes the same table and an entry is left to
  // show uncovered pixels (the one after the table, or the transparent index every image
  // shares); 32-bit pixels otherwise.
  void Attach(const GifStream* stream);

  bool indexed() const { return indexed_; }
  uint32_t stride() const { return stride_; }
  // Bytes of one delivered frame (stride x screen height); 0 when that exceeds what a
  // host buffer can hold.
  size_t frameBytes() const { return frameBytes_; }

  // The 256 entries (blue, green, red, alpha) of the indexed delivery: the shared table,
  // padded with opaque black, the entry of uncovered pixels with alpha 0.
  void Palette(uint8_t out[256][4]) const;

  // Composes frame f into out (frameBytes() bytes, rows bottom-up at stride()).
  GifStatus Compose(uint32_t f, uint8_t* out, const ProgressReporter& progress);

 private:
  bool EnsureCanvases();
  void Clear(uint8_t* canvas) const;
  void ClearRect(uint8_t* canvas, uint32_t j) const;
  GifStatus Draw(uint8_t* canvas, uint32_t j, const ProgressReporter* progress);
  void DrawRow(uint8_t* canvas, const GifImageRecord& image, uint32_t imageRow,
               const uint8_t* indices, size_t count, const uint8_t* table, uint32_t entries) const;
  // Applies image j's disposal to canvas_, whose prior_ holds the canvas before j.
  void Dispose(uint32_t j);

  const GifStream* stream_ = nullptr;
  bool indexed_ = false;
  uint32_t bytesPerPixel_ = 4;
  uint32_t stride_ = 0;
  size_t frameBytes_ = 0;
  uint32_t entries_ = 0;    // entries of the shared table (indexed delivery)
  uint8_t clearIndex_ = 0;  // the entry uncovered pixels take (indexed delivery)

  uint8_t* canvas_ = nullptr;  // tracked: the frame composed last
  uint8_t* prior_ = nullptr;   // tracked: the canvas before it, kept for disposal 3
  uint8_t* row_ = nullptr;     // tracked: one decoded image row
  size_t rowCapacity_ = 0;
  int64_t cached_ = -1;  // the frame in canvas_, -1 for none
  GifLzwDecoder* decoder_ = nullptr;
};

}  // namespace kelv
