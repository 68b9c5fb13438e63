// The block structure of a GIF file, parsed once from its bytes: the logical screen, the
// global color table, the looping extension and one record per image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv {

// Why a stream was refused or an image could not be read.
enum class GifStatus {
  kOk,
  kBadSignature,
  kTruncated,     // the file ends inside a header, table or block
  kBadBlock,      // a block introducer that is none of the format's
  kBadExtension,  // a control or application extension of the wrong length
  kNoImage,
  kBadCodeSize,
  kOutOfMemory,
  kCancelled,
};

// What is known about one image: the graphic control extension before it (disposal 0
// and no transparency without one), its descriptor, where its local table and its data
// start in the file.
struct GifImageRecord {
  bool hasControl = false;
  uint8_t controlPacked = 0;
  uint16_t delay = 0;  // hundredths of a second
  uint8_t transparentIndex = 0;
  uint16_t left = 0;
  uint16_t top = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t packed = 0;
  size_t localTable = 0;  // offset of the local table; 0 when there is none
  size_t data = 0;        // offset of the LZW code-size byte

  uint8_t disposal() const;
  bool transparent() const;
  bool interlaced() const;
  // Entries of the local table, 0 when there is none.
  uint32_t localEntries() const;
};

class GifStream {
 public:
  GifStream() = default;
  ~GifStream();
  GifStream(const GifStream&) = delete;
  GifStream& operator=(const GifStream&) = delete;

  // Parses the whole block structure of bytes (kept by reference; the caller keeps them
  // alive). A file without any image is refused.
  GifStatus Parse(const uint8_t* bytes, size_t size);

  const uint8_t* bytes() const { return bytes_; }
  size_t size() const { return size_; }
  bool is89a() const { return is89a_; }
  uint32_t screenWidth() const { return screenWidth_; }
  uint32_t screenHeight() const { return screenHeight_; }
  uint8_t background() const { return background_; }
  // Entries of the global table (0 when there is none) and its offset.
  uint32_t globalEntries() const { return globalEntries_; }
  size_t globalTable() const { return globalTable_; }
  bool hasLoopExtension() const { return hasLoop_; }
  // The loop count of the looping extension; 1 without one.
  uint32_t loopCount() const { return loopCount_; }

  uint32_t imageCount() const { return count_; }
  const GifImageRecord& image(uint32_t i) const { return images_[i]; }

  // The table image i's pixels index (its local one or the global one) as an offset
  // and entry count; entries 0 when it has neither.
  size_t TableOf(uint32_t i, uint32_t* entries) const;

 private:
  bool AddImage(const GifImageRecord& record);
  void Clear();

  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  bool is89a_ = false;
  uint32_t screenWidth_ = 0;
  uint32_t screenHeight_ = 0;
  uint8_t background_ = 0;
  uint32_t globalEntries_ = 0;
  size_t globalTable_ = 0;
  bool hasLoop_ = false;
  uint32_t loopCount_ = 1;
  GifImageRecord* images_ = nullptr;  // tracked, grown geometrically
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace kelv
