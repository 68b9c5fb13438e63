// The LZW coder of GIF image data: variable-width codes, least significant bit first, in
// data sub-blocks of at most 255 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv {

constexpr uint32_t kLzwMaxCodes = 4096;
constexpr uint32_t kLzwMaxWidth = 12;

// Decodes one image's data. Bad codes (beyond the table) are tolerated as the format's
// readers have always done; the end of the data, a zero-length sub-block or an end code
// ends the pixels.
class GifLzwDecoder {
 public:
  // data/size: the bytes after the code-size byte, up to the end of the file.
  // False for a code size outside 1..11. Sizes above 8 only add roots no table has;
  // such roots read as their low byte.
  bool Start(const uint8_t* data, size_t size, uint32_t codeSize);
  // Decodes up to count pixels into out; fewer only when the data ends.
  size_t Read(uint8_t* out, size_t count);
  uint32_t badCodes() const { return badCodes_; }

 private:
  // The next code, or -1 when the data ends.
  int32_t NextCode();
  void ResetTable();
  // Pushes the string of code onto the stack (last character first) and returns its
  // first character.
  uint8_t PushString(uint32_t code);

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  uint32_t blockLeft_ = 0;
  uint32_t bitBuffer_ = 0;
  uint32_t bitCount_ = 0;
  bool finished_ = true;

  uint32_t codeSize_ = 0;
  uint32_t clear_ = 0;
  uint32_t end_ = 0;
  uint32_t free_ = 0;
  uint32_t limit_ = 0;
  uint32_t width_ = 0;
  int32_t previous_ = -1;
  uint8_t first_ = 0;
  uint32_t badCodes_ = 0;

  uint16_t prefix_[kLzwMaxCodes] = {};
  uint8_t suffix_[kLzwMaxCodes] = {};
  uint8_t stack_[kLzwMaxCodes + 1] = {};
  uint32_t stackTop_ = 0;
};

// Where GifLzwEncode writes: a caller's buffer it never writes past.
struct LzwOutput {
  uint8_t* data;
  size_t capacity;
  size_t length = 0;
  bool overflow = false;
};

// Encodes count pixels (one byte each, every value below 2^codeSize) with minimum code
// size codeSize (2..8) as GIF image data: the code-size byte, the data sub-blocks and the
// terminator. False when the output did not fit (out.overflow) or the code size is
// outside 2..8.
bool GifLzwEncode(const uint8_t* pixels, size_t count, uint32_t codeSize, LzwOutput& out);

}  // namespace kelv
