// The GIF LZW decoder and encoder.
#include "fileformats/gif/gif_lzw.h"

#include <cstring>

namespace kelv {

// --- decoding ---------------------------------------------------------------------------

bool GifLzwDecoder::Start(const uint8_t* data, size_t size, uint32_t codeSize) {
  if (codeSize < 1 || codeSize > kLzwMaxWidth - 1) return false;
  data_ = data;
  size_ = data ? size : 0;
  position_ = 0;
  blockLeft_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  finished_ = false;
  codeSize_ = codeSize;
  clear_ = 1u << codeSize;
  end_ = clear_ + 1;
  badCodes_ = 0;
  stackTop_ = 0;
  for (uint32_t i = 0; i < clear_; ++i) {
    prefix_[i] = 0;
    suffix_[i] = static_cast<uint8_t>(i);
  }
  ResetTable();
  // Data that starts without a clear code reads as if it had one.
  previous_ = -1;
  return true;
}

void GifLzwDecoder::ResetTable() {
  width_ = codeSize_ + 1;
  free_ = clear_ + 2;
  limit_ = 1u << width_;
}

int32_t GifLzwDecoder::NextCode() {
  while (bitCount_ < width_) {
    if (blockLeft_ == 0) {
      if (position_ >= size_) return -1;
      blockLeft_ = data_[position_++];
      if (blockLeft_ == 0) return -1;
    }
    if (position_ >= size_) return -1;
    bitBuffer_ |= uint32_t{data_[position_++]} << bitCount_;
    bitCount_ += 8;
    --blockLeft_;
  }
  const uint32_t code = bitBuffer_ & ((1u << width_) - 1);
  bitBuffer_ >>= width_;
  bitCount_ -= width_;
  return static_cast<int32_t>(code);
}

uint8_t GifLzwDecoder::PushString(uint32_t code) {
  // Every entry's prefix is an older code, so the walk ends within the table's size.
  while (code >= clear_ && stackTop_ < kLzwMaxCodes) {
    stack_[stackTop_++] = suffix_[code];
    code = prefix_[code];
  }
  const uint8_t root = static_cast<uint8_t>(code);
  stack_[stackTop_++] = root;
  return root;
}

size_t GifLzwDecoder::Read(uint8_t* out, size_t count) {
  size_t produced = 0;
  while (produced < count) {
    if (stackTop_ > 0) {
      out[produced++] = stack_[--stackTop_];
      continue;
    }
    if (finished_) break;
    int32_t code = NextCode();
    if (code < 0 || static_cast<uint32_t>(code) == end_) {
      finished_ = true;
      break;
    }
    if (static_cast<uint32_t>(code) == clear_) {
      ResetTable();
      previous_ = -1;
      continue;
    }
    auto value = static_cast<uint32_t>(code);
    if (previous_ < 0) {
      // The first code after a clear names a root; anything else reads as 0.
      if (value >= free_) {
        ++badCodes_;
        value = 0;
      }
      first_ = PushString(value);
      previous_ = static_cast<int32_t>(value);
      continue;
    }
    uint8_t first;
    if (value >= free_) {
      // The one code not yet in the table is previous + its own first character; codes
      // further on are bad and read the same way.
      if (value > free_) ++badCodes_;
      stack_[stackTop_++] = first_;
      first = PushString(static_cast<uint32_t>(previous_));
    } else {
      first = PushString(value);
    }
    if (free_ < limit_) {
      prefix_[free_] = static_cast<uint16_t>(previous_);
      suffix_[free_] = first;
      ++free_;
      if (free_ == limit_ && width_ < kLzwMaxWidth) {
        ++width_;
        limit_ <<= 1;
      }
    }
    first_ = first;
    // A bad code continues from the string it was read as.
    previous_ = value >= free_ ? static_cast<int32_t>(free_ - 1) : static_cast<int32_t>(value);
  }
  return produced;
}

// --- encoding ---------------------------------------------------------------------------

namespace {

constexpr uint16_t kEmpty = 0xFFFF;

class LzwWriter {
 public:
  explicit LzwWriter(LzwOutput& out) : out_(out) {}

  void Put(uint8_t byte) {
    if (out_.length >= out_.capacity) {
      out_.overflow = true;
      return;
    }
    out_.data[out_.length++] = byte;
  }
  void Code(uint32_t code, uint32_t width) {
    bits_ |= code << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Writes what is left, a partly filled byte included, as one shorter sub-block.
  void Flush() {
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_));
    bits_ = 0;
    count_ = 0;
    WriteBlock();
  }

 private:
  void Byte(uint8_t byte) {
    block_[blockLength_++] = byte;
    if (blockLength_ == 255) WriteBlock();
  }
  void WriteBlock() {
    if (blockLength_ == 0) return;
    Put(static_cast<uint8_t>(blockLength_));
    for (uint32_t i = 0; i < blockLength_; ++i) Put(block_[i]);
    blockLength_ = 0;
  }

  LzwOutput& out_;
  uint32_t bits_ = 0;
  uint32_t count_ = 0;
  uint8_t block_[255] = {};
  uint32_t blockLength_ = 0;
};

// The strings after the roots, found by (prefix, suffix): open addressing over twice as
// many slots as there can be strings. A slot holds prefix << 20 | suffix << 12 | code;
// all ones marks an empty one (code 4095 cannot have prefix 4095).
class LzwTable {
 public:
  explicit LzwTable(uint32_t clear) : clear_(clear) { Reset(); }

  void Reset() {
    std::memset(slots_, 0xFF, sizeof(slots_));
    next_ = clear_ + 2;  // the roots, the clear and the end code
  }
  // The code of (prefix, suffix), or kEmpty.
  uint16_t Find(uint16_t prefix, uint8_t suffix) const {
    const uint32_t key = Key(prefix, suffix);
    for (uint32_t h = Hash(key);; h = (h + 1) & (kSlots - 1)) {
      const uint32_t slot = slots_[h];
      if (slot == kEmptySlot) return kEmpty;
      if ((slot >> 12) == key) return static_cast<uint16_t>(slot & 0xFFF);
    }
  }
  // Adds the string (not in the table yet) and returns its code; kEmpty once the table
  // is full.
  uint16_t Add(uint16_t prefix, uint8_t suffix) {
    if (next_ >= kLzwMaxCodes) return kEmpty;
    const auto code = static_cast<uint16_t>(next_++);
    const uint32_t key = Key(prefix, suffix);
    uint32_t h = Hash(key);
    while (slots_[h] != kEmptySlot) h = (h + 1) & (kSlots - 1);
    slots_[h] = (key << 12) | code;
    return code;
  }

 private:
  static constexpr uint32_t kSlots = 2 * kLzwMaxCodes;
  static constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;
  static uint32_t Key(uint16_t prefix, uint8_t suffix) { return uint32_t{prefix} << 8 | suffix; }
  static uint32_t Hash(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - 13); }
  static_assert(kSlots == 1u << 13);

  uint32_t clear_;
  uint32_t next_ = 0;
  uint32_t slots_[kSlots];
};

}  // namespace

bool GifLzwEncode(const uint8_t* pixels, size_t count, uint32_t codeSize, LzwOutput& out) {
  if (codeSize < 2 || codeSize > 8) return false;
  const uint32_t clear = 1u << codeSize;
  const uint32_t end = clear + 1;
  LzwWriter writer(out);
  writer.Put(static_cast<uint8_t>(codeSize));
  LzwTable table(clear);
  uint32_t width = codeSize + 1;
  uint32_t maxCode = (1u << width) - 1;
  writer.Code(clear, width);
  int32_t k = -1;
  for (size_t i = 0; i < count && !out.overflow; ++i) {
    const uint8_t p = pixels[i];
    if (k < 0) {
      k = p;
      continue;
    }
    const uint16_t found = table.Find(static_cast<uint16_t>(k), p);
    if (found != kEmpty) {
      k = found;
      continue;
    }
    writer.Code(static_cast<uint32_t>(k), width);
    const uint16_t added = table.Add(static_cast<uint16_t>(k), p);
    if (added > maxCode) {
      ++width;
      if (width > kLzwMaxWidth) {
        writer.Code(clear, kLzwMaxWidth);
        table.Reset();
        width = codeSize + 1;
      }
      maxCode = (1u << width) - 1;
    }
    k = p;
  }
  if (k >= 0) writer.Code(static_cast<uint32_t>(k), width);
  writer.Code(end, width);
  writer.Flush();
  writer.Put(0);
  return !out.overflow;
}

}  // namespace kelv
