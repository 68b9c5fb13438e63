// Composing GIF frames.
#include "fileformats/gif/gif_composer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fileformats/gif/gif_format.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// The largest frame a host buffer (an int32 size) holds.
constexpr uint64_t kMaxFrameBytes = 0x7FFFFFFF;

uint32_t Stride(uint32_t width, uint32_t bytesPerPixel) {
  return (width * bytesPerPixel + 3) & ~3u;
}

}  // namespace

GifComposer::~GifComposer() {
  TrackedFree(canvas_);
  TrackedFree(prior_);
  TrackedFree(row_);
  delete decoder_;
}

void GifComposer::Attach(const GifStream* stream) {
  stream_ = stream;
  cached_ = -1;
  TrackedFree(canvas_);
  TrackedFree(prior_);
  canvas_ = nullptr;
  prior_ = nullptr;
  indexed_ = false;
  stride_ = 0;
  frameBytes_ = 0;
  if (!stream || stream->imageCount() == 0) return;

  // Indexed delivery needs one table for all images, and an entry that shows nothing
  // for what no image covers: the entry after the table, or with a full table the one
  // transparent index of every image.
  const uint32_t count = stream->imageCount();
  uint32_t entries = 0;
  const size_t first = stream->TableOf(0, &entries);
  bool indexed = entries > 0;
  for (uint32_t i = 1; i < count && indexed; ++i) {
    uint32_t n = 0;
    const size_t table = stream->TableOf(i, &n);
    indexed = n == entries &&
              (table == first ||
               std::memcmp(stream->bytes() + table, stream->bytes() + first, size_t{n} * 3) == 0);
  }
  entries_ = entries;
  clearIndex_ = static_cast<uint8_t>(entries);
  if (indexed && entries >= 256) {
    const GifImageRecord& image0 = stream->image(0);
    for (uint32_t i = 0; i < count && indexed; ++i) {
      const GifImageRecord& image = stream->image(i);
      indexed = image.transparent() && image.transparentIndex == image0.transparentIndex;
    }
    clearIndex_ = image0.transparentIndex;
  }
  indexed_ = indexed;
  bytesPerPixel_ = indexed ? 1 : 4;
  stride_ = Stride(stream->screenWidth(), bytesPerPixel_);
  const uint64_t bytes = uint64_t{stride_} * stream->screenHeight();
  frameBytes_ = bytes > kMaxFrameBytes ? 0 : static_cast<size_t>(bytes);
}

void GifComposer::Palette(uint8_t out[256][4]) const {
  uint32_t entries = 0;
  const uint8_t* table = stream_->bytes() + stream_->TableOf(0, &entries);
  for (uint32_t i = 0; i < 256; ++i) {
    const bool inTable = i < entries;
    out[i][0] = inTable ? table[3 * i + 2] : 0;
    out[i][1] = inTable ? table[3 * i + 1] : 0;
    out[i][2] = inTable ? table[3 * i] : 0;
    out[i][3] = 255;
  }
  out[clearIndex_][3] = 0;
}

bool GifComposer::EnsureCanvases() {
  if (!canvas_) canvas_ = static_cast<uint8_t*>(TrackedAlloc(std::max<size_t>(frameBytes_, 1)));
  if (!prior_) prior_ = static_cast<uint8_t*>(TrackedAlloc(std::max<size_t>(frameBytes_, 1)));
  if (!decoder_) decoder_ = new (std::nothrow) GifLzwDecoder;
  return canvas_ && prior_ && decoder_;
}

// What no image covers, and what "restore to background" leaves, shows nothing: the
// background colour of the screen is not drawn, as readers of the format have long done.
void GifComposer::Clear(uint8_t* canvas) const {
  std::memset(canvas, indexed_ ? clearIndex_ : 0, frameBytes_);
}

// Clears image j's rectangle, clipped to the screen.
void GifComposer::ClearRect(uint8_t* canvas, uint32_t j) const {
  const uint32_t width = stream_->screenWidth();
  const uint32_t height = stream_->screenHeight();
  const GifImageRecord& image = stream_->image(j);
  const uint32_t left = std::min<uint32_t>(image.left, width);
  const uint32_t top = std::min<uint32_t>(image.top, height);
  const uint32_t right = std::min<uint32_t>(uint32_t{image.left} + image.width, width);
  const uint32_t bottom = std::min<uint32_t>(uint32_t{image.top} + image.height, height);
  const uint32_t bytes = indexed_ ? 1 : 4;
  for (uint32_t y = top; y < bottom; ++y) {
    uint8_t* line = canvas + size_t{height - 1 - y} * stride_;
    std::memset(line + size_t{left} * bytes, indexed_ ? clearIndex_ : 0,
                size_t{right - left} * bytes);
  }
}

void GifComposer::DrawRow(uint8_t* canvas, const GifImageRecord& image, uint32_t imageRow,
                          const uint8_t* indices, size_t count, const uint8_t* table,
                          uint32_t entries) const {
  const uint32_t y = uint32_t{image.top} + imageRow;
  if (y >= stream_->screenHeight()) return;
  const uint32_t width = stream_->screenWidth();
  if (image.left >= width) return;
  const size_t visible = std::min<size_t>(count, width - image.left);
  uint8_t* line = canvas + size_t{stream_->screenHeight() - 1 - y} * stride_;
  const bool transparent = image.transparent();
  for (size_t x = 0; x < visible; ++x) {
    const uint8_t index = indices[x];
    if (transparent && index == image.transparentIndex) continue;
    const size_t cx = image.left + x;
    if (indexed_) {
      // Indices beyond the table show opaque black: a padding entry, never the clear one.
      line[cx] =
          index < entries_ || entries_ + 1 >= 256 ? index : static_cast<uint8_t>(entries_ + 1);
      continue;
    }
    // Indices beyond the table show opaque black.
    uint8_t* pixel = line + 4 * cx;
    const bool inTable = index < entries;
    pixel[0] = inTable ? table[3 * index + 2] : 0;
    pixel[1] = inTable ? table[3 * index + 1] : 0;
    pixel[2] = inTable ? table[3 * index] : 0;
    pixel[3] = 255;
  }
}

namespace {

// How many of an image's rows, in the order they are stored, must be decoded for every
// row that falls on the screen.
uint32_t RowsShown(const GifImageRecord& image, uint32_t screenWidth, uint32_t screenHeight) {
  if (image.left >= screenWidth || image.top >= screenHeight) return 0;
  const uint32_t onScreen = screenHeight - image.top;
  if (!image.interlaced()) return std::min<uint32_t>(image.height, onScreen);
  uint32_t rows = 0;
  for (uint32_t n = 0; n < image.height; ++n) {
    if (GifInterlacedRow(n, image.height) < onScreen) rows = n + 1;
  }
  return rows;
}

}  // namespace

GifStatus GifComposer::Draw(uint8_t* canvas, uint32_t j, const ProgressReporter* progress) {
  const GifImageRecord& image = stream_->image(j);
  if (image.width == 0 || image.height == 0) return GifStatus::kOk;
  const uint8_t* bytes = stream_->bytes();
  const size_t size = stream_->size();
  if (!decoder_->Start(bytes + image.data + 1, size - image.data - 1, bytes[image.data])) {
    return GifStatus::kBadCodeSize;
  }
  if (rowCapacity_ < image.width) {
    TrackedFree(row_);
    row_ = static_cast<uint8_t*>(TrackedAlloc(image.width));
    rowCapacity_ = row_ ? image.width : 0;
    if (!row_) return GifStatus::kOutOfMemory;
  }
  uint32_t entries = 0;
  const uint8_t* table = bytes + stream_->TableOf(j, &entries);
  // Rows below the screen are never shown: decoding stops after the last row that is,
  // so a small file whose image claims far more rows than its screen (its codes
  // expanding a thousandfold) costs no more than the screen.
  const uint32_t rows = RowsShown(image, stream_->screenWidth(), stream_->screenHeight());
  for (uint32_t n = 0; n < rows; ++n) {
    const size_t got = decoder_->Read(row_, image.width);
    const uint32_t row = image.interlaced() ? GifInterlacedRow(n, image.height) : n;
    DrawRow(canvas, image, row, row_, got, table, entries);
    if (progress && (*progress)(static_cast<float>(n + 1) / image.height) < 0) {
      return GifStatus::kCancelled;
    }
    if (got < image.width) break;
  }
  return GifStatus::kOk;
}

void GifComposer::Dispose(uint32_t j) {
  switch (stream_->image(j).disposal()) {
    case kDisposeBackground:
      ClearRect(canvas_, j);
      break;
    case kDisposePrevious:
      std::memcpy(canvas_, prior_, frameBytes_);
      break;
    default:
      break;
  }
}

GifStatus GifComposer::Compose(uint32_t f, uint8_t* out, const ProgressReporter& progress) {
  if (!stream_ || f >= stream_->imageCount() || frameBytes_ == 0) return GifStatus::kNoImage;
  if (!EnsureCanvases()) return GifStatus::kOutOfMemory;
  if (cached_ != static_cast<int64_t>(f)) {
    uint32_t next = 0;
    if (cached_ >= 0 && cached_ < static_cast<int64_t>(f)) {
      Dispose(static_cast<uint32_t>(cached_));
      next = static_cast<uint32_t>(cached_) + 1;
    } else {
      Clear(canvas_);
    }
    cached_ = -1;
    // The images between leave the canvas as their disposal says: drawn (0, 1), their
    // rectangle cleared (2, which covers what was drawn there) or untouched (3).
    for (uint32_t j = next; j < f; ++j) {
      const uint8_t disposal = stream_->image(j).disposal();
      if (disposal == kDisposeBackground) {
        ClearRect(canvas_, j);
      } else if (disposal != kDisposePrevious) {
        const GifStatus status = Draw(canvas_, j, nullptr);
        if (status != GifStatus::kOk) return status;
      }
    }
    if (stream_->image(f).disposal() == kDisposePrevious) {
      std::memcpy(prior_, canvas_, frameBytes_);
    }
    const GifStatus status = Draw(canvas_, f, &progress);
    if (status != GifStatus::kOk) return status;
    cached_ = f;
  }
  std::memcpy(out, canvas_, frameBytes_);
  return GifStatus::kOk;
}

}  // namespace kelv
