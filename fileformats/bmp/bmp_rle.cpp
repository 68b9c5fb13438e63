// RLE8 and RLE4 coding of BMP pixel data.
#include "fileformats/bmp/bmp_rle.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelv {
namespace {

// Escape codes after a zero count byte.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

// The decoding position, kept inside the buffer's bounds by construction: the row
// saturates at height (every write past it would be cut anyway).
class RlePosition {
 public:
  explicit RlePosition(const RleDestination& out) : out_(out) {}

  uint64_t row() const { return row_; }
  void NextRow() {
    AddRows(1);
    x_ = 0;
  }
  void AddRows(uint64_t rows) {
    uint64_t limit = out_.height > 0 ? static_cast<uint64_t>(out_.height) : 0;
    row_ = std::min(row_ + rows, limit);
  }
  void AddColumns(uint64_t columns) { x_ += columns; }

  // Byte runs (RLE8): n copies of value, cut at the buffer's end.
  void FillBytes(uint64_t count, uint8_t value) {
    uint64_t at = row_ * out_.stride + x_;
    if (at < out_.size)
      std::memset(out_.buffer + at, value, std::min<uint64_t>(count, out_.size - at));
    x_ += count;
  }
  void CopyBytes(const uint8_t* source, uint64_t count) {
    uint64_t at = row_ * out_.stride + x_;
    if (at < out_.size)
      std::memcpy(out_.buffer + at, source, std::min<uint64_t>(count, out_.size - at));
    x_ += count;
  }
  // One 4-bit pixel (RLE4) at the current column: a high nibble sets the whole byte, a
  // low nibble is ORed in.
  void PutNibble(uint8_t value) {
    uint64_t at = row_ * out_.stride + x_ / 2;
    if (at < out_.size) {
      if ((x_ & 1) == 0) {
        out_.buffer[at] = static_cast<uint8_t>(value << 4);
      } else {
        out_.buffer[at] |= static_cast<uint8_t>(value & 0x0F);
      }
    }
    ++x_;
  }
  // True when nothing more can land in the buffer on this row.
  bool PastEnd() const { return row_ * out_.stride + x_ / 2 >= out_.size; }

 private:
  const RleDestination& out_;
  uint64_t row_ = 0;
  uint64_t x_ = 0;
};

float RowFraction(uint64_t row, int32_t height) {
  return height > 0 ? static_cast<float>(row) / static_cast<float>(height) : 1.0f;
}

template <bool kFourBit>
HRESULT DecodeRle(const uint8_t* data, size_t length, const RleDestination& out,
                  const ProgressReporter& progress) {
  RlePosition at(out);
  size_t i = 0;
  while (i + 2 <= length) {
    uint8_t count = data[i];
    uint8_t value = data[i + 1];
    i += 2;
    if (count > 0) {
      if constexpr (kFourBit) {
        for (uint32_t k = 0; k < count; ++k) {
          if (at.PastEnd()) {
            at.AddColumns(count - k);
            break;
          }
          at.PutNibble((k & 1) == 0 ? value >> 4 : value & 0x0F);
        }
      } else {
        at.FillBytes(count, value);
      }
      continue;
    }
    switch (value) {
      case kEndOfLine: {
        at.NextRow();
        HRESULT hr = progress(RowFraction(at.row(), out.height));
        if (hr < 0) return hr;
        break;
      }
      case kEndOfBitmap:
        return S_OK;
      case kDelta:
        if (i + 2 > length) return S_OK;
        at.AddColumns(data[i]);
        at.AddRows(data[i + 1]);
        i += 2;
        break;
      default: {
        // Absolute run of `value` pixels, padded to a 2-byte boundary.
        size_t bytes = kFourBit ? (value + 1u) / 2 : value;
        size_t padded = (bytes + 1) & ~size_t{1};
        size_t available = std::min(bytes, length - i);
        if constexpr (kFourBit) {
          for (uint32_t k = 0; k < value; ++k) {
            if (k / 2 >= available || at.PastEnd()) break;
            uint8_t b = data[i + k / 2];
            at.PutNibble((k & 1) == 0 ? b >> 4 : b & 0x0F);
          }
        } else {
          at.CopyBytes(data + i, available);
        }
        if (available < bytes) return S_OK;
        i += std::min(padded, length - i);
        break;
      }
    }
  }
  return S_OK;
}

// Bounded output for the encoders.
class RleWriter {
 public:
  RleWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  bool Put(uint8_t a, uint8_t b) {
    if (capacity_ - length_ < 2) return Fail();
    out_[length_++] = a;
    out_[length_++] = b;
    return true;
  }
  bool Put(uint8_t a) {
    if (capacity_ - length_ < 1) return Fail();
    out_[length_++] = a;
    return true;
  }
  bool PutBytes(const uint8_t* bytes, size_t count) {
    if (capacity_ - length_ < count) return Fail();
    std::memcpy(out_ + length_, bytes, count);
    length_ += count;
    return true;
  }
  size_t length() const { return length_; }

 private:
  bool Fail() {
    capacity_ = length_;
    return false;
  }
  uint8_t* out_;
  size_t capacity_;
  size_t length_ = 0;
};

// Eight bytes at a time: loaded as one little-endian word (byte 0 lowest), so that the
// lowest byte a test flags is the first one in memory.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kEveryByte = 0x0101010101010101u;

uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// The first zero byte of v (0 to 7), or 8. The test may also flag bytes above a zero
// one (a borrow), never one below it.
uint32_t FirstZeroByte(uint64_t v) {
  const uint64_t zero = (v - kEveryByte) & ~v & (kEveryByte << 7);
  return zero != 0 ? static_cast<uint32_t>(std::countr_zero(zero)) / 8 : 8;
}

// The bytes before the first pair of equal neighbours among the first n, or n.
uint32_t LiteralLength(const uint8_t* p, uint32_t n) {
  uint32_t j = 0;
  for (; j + 9 <= n; j += 8) {
    const uint32_t k = FirstZeroByte(Load8(p + j) ^ Load8(p + j + 1));
    if (k < 8) return j + k;
  }
  for (; j + 1 < n; ++j) {
    if (p[j] == p[j + 1]) return j;
  }
  return n;
}

// How many of the first n bytes (n at least 1) repeat the first.
uint32_t RunLength(const uint8_t* p, uint32_t n) {
  const uint64_t repeated = kEveryByte * p[0];
  uint32_t run = 0;
  for (; run + 8 <= n; run += 8) {
    const uint64_t differs = Load8(p + run) ^ repeated;
    if (differs != 0) return run + static_cast<uint32_t>(std::countr_zero(differs)) / 8;
  }
  while (run < n && p[run] == p[0]) ++run;
  return run;
}

bool EncodeRow8(const uint8_t* row, uint32_t stride, RleWriter& w) {
  uint32_t x = 0;
  while (x < stride) {
    const uint32_t n = std::min<uint32_t>(stride - x, 255);
    // Bytes before a pair of equal neighbours go as one absolute run, unless there are
    // fewer than three of them (the shortest absolute run): then a run of the first.
    const uint32_t literal = LiteralLength(row + x, n);
    if (literal < 3) {
      const uint32_t run = RunLength(row + x, n);
      if (!w.Put(static_cast<uint8_t>(run), row[x])) return false;
      x += run;
    } else {
      if (!w.Put(0, static_cast<uint8_t>(literal)) || !w.PutBytes(row + x, literal)) return false;
      if ((literal & 1) != 0 && !w.Put(0)) return false;
      x += literal;
    }
  }
  return w.Put(0, kEndOfLine);
}

uint8_t Nibble(const uint8_t* row, uint32_t index) {
  uint8_t b = row[index / 2];
  return (index & 1) == 0 ? b >> 4 : b & 0x0F;
}

bool EncodeRow4(const uint8_t* row, uint32_t stride, RleWriter& w) {
  const uint32_t count = stride * 2;
  uint32_t p = 0;
  while (p < count) {
    uint32_t m = count - p;
    uint32_t n = std::min<uint32_t>(m, 255);
    uint8_t first = Nibble(row, p);
    uint8_t second = p + 1 < count ? Nibble(row, p + 1) : 0;
    // Literal length: walk the pixels from p + 2, comparing each with the pixel two
    // places back (a for even steps, b for odd ones), until one repeats.
    uint8_t a = first;
    uint8_t b = second;
    uint32_t literal = n;
    for (uint32_t i = 0; i + 2 < n; ++i) {
      uint8_t c = Nibble(row, p + i + 2);
      uint8_t& compared = (i & 1) == 0 ? a : b;
      if (c == compared) {
        literal = i;
        break;
      }
      compared = c;
    }
    if (literal < 3) {
      uint32_t limit = std::min<uint32_t>(m, 255);
      uint32_t run = std::min<uint32_t>(2, m);
      while (run < limit && Nibble(row, p + run) == ((run & 1) == 0 ? first : second)) ++run;
      if (!w.Put(static_cast<uint8_t>(run), static_cast<uint8_t>((first << 4) | second))) {
        return false;
      }
      p += run;
    } else {
      if (!w.Put(0, static_cast<uint8_t>(literal))) return false;
      uint32_t bytes = (literal + 1) / 2;
      for (uint32_t k = 0; k < bytes; ++k) {
        uint8_t hi = Nibble(row, p + 2 * k);
        uint8_t lo = 2 * k + 1 < literal ? Nibble(row, p + 2 * k + 1) : 0;
        if (!w.Put(static_cast<uint8_t>((hi << 4) | lo))) return false;
      }
      if ((bytes & 1) != 0 && !w.Put(0)) return false;
      p += literal;
    }
  }
  return w.Put(0, kEndOfLine);
}

template <bool (*kEncodeRow)(const uint8_t*, uint32_t, RleWriter&)>
HRESULT EncodeRle(const uint8_t* pixels, uint32_t stride, int32_t height, uint8_t* out,
                  size_t capacity, size_t* length, const ProgressReporter& progress) {
  *length = 0;
  RleWriter w(out, capacity);
  for (int32_t row = 0; row < height; ++row) {
    if (!kEncodeRow(pixels + size_t{stride} * static_cast<size_t>(row), stride, w)) return E_FAIL;
    HRESULT hr = progress(0.25f * static_cast<float>(row + 1) / static_cast<float>(height));
    if (hr < 0) return hr;
  }
  if (!w.Put(0, kEndOfBitmap)) return E_FAIL;
  *length = w.length();
  return S_OK;
}

}  // namespace

HRESULT DecodeBmpRle8(const uint8_t* data, size_t length, const RleDestination& out,
                      const ProgressReporter& progress) {
  return DecodeRle<false>(data, length, out, progress);
}

HRESULT DecodeBmpRle4(const uint8_t* data, size_t length, const RleDestination& out,
                      const ProgressReporter& progress) {
  return DecodeRle<true>(data, length, out, progress);
}

size_t BmpRleCapacity(uint32_t stride, int32_t height) {
  // A three-pixel RLE4 literal takes 4 bytes for 1.5 bytes of pixels (8/3 of the input);
  // every other code takes at most twice its input. Each row may end with a one-pixel
  // run (2 bytes) and its end-of-line code (2 bytes); the picture ends with 2 bytes.
  uint64_t rows = height > 0 ? static_cast<uint64_t>(height) : 0;
  return static_cast<size_t>(rows * (uint64_t{stride} * 3 + 4) + 2);
}

HRESULT EncodeBmpRle8(const uint8_t* pixels, uint32_t stride, int32_t height, uint8_t* out,
                      size_t capacity, size_t* length, const ProgressReporter& progress) {
  return EncodeRle<&EncodeRow8>(pixels, stride, height, out, capacity, length, progress);
}

HRESULT EncodeBmpRle4(const uint8_t* pixels, uint32_t stride, int32_t height, uint8_t* out,
                      size_t capacity, size_t* length, const ProgressReporter& progress) {
  return EncodeRle<&EncodeRow4>(pixels, stride, height, out, capacity, length, progress);
}

}  // namespace kelv
