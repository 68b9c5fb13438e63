// Parsing the GIF block structure.
#include "fileformats/gif/gif_stream.h"

#include <cstring>
#include <new>

#include "fileformats/gif/gif_format.h"
#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Walks a GIF file once from front to back and notes where things are, without decoding pixels or
// copying color tables. GifStream::Parse drives a Reader over the bytes, gathers a control
// extension into a pending record, completes that record at the next image descriptor and stores
// it through AddImage. Tables and image data are kept as offsets into the caller's bytes, so they
// mean something only together with those bytes. Each Parse first drops the images of the one
// before.
uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// A cursor over the file's bytes that never reads past them.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t position() const { return position_; }
  // position_ never exceeds size_, so the subtraction cannot wrap, whereas position_ + n could for
  // a huge n.
  bool Has(size_t n) const { return size_ - position_ >= n; }
  // Returns the start of the next n bytes and moves past them, or returns null and leaves the
  // position where it was.
  const uint8_t* Take(size_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* p = bytes_ + position_;
    position_ += n;
    return p;
  }
  bool Byte(uint8_t* out) {
    const uint8_t* p = Take(1);
    if (!p) return false;
    *out = *p;
    return true;
  }
  // Skips data sub-blocks up to and including the terminator.
  bool SkipSubBlocks() {
    // The bytes 2, a, b, 0 are consumed as one block of two bytes and the terminator, four bytes
    // in all. False means the data ran out before a zero length was met.
    for (;;) {
      uint8_t length = 0;
      if (!Byte(&length)) return false;
      if (length == 0) return true;
      if (!Take(length)) return false;
    }
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

uint8_t GifImageRecord::disposal() const {
  return hasControl ? GifDisposalOf(controlPacked) : uint8_t{kDisposeUnspecified};
}
bool GifImageRecord::transparent() const {
  return hasControl && GifTransparentFlag(controlPacked);
}
bool GifImageRecord::interlaced() const {
  return GifInterlaced(packed);
}
uint32_t GifImageRecord::localEntries() const {
  return GifHasTable(packed) ? GifTableEntries(packed) : 0;
}

GifStream::~GifStream() {
  Clear();
}

void GifStream::Clear() {
  TrackedFree(images_);
  images_ = nullptr;
  count_ = 0;
  capacity_ = 0;
}

// Capacity goes 0, 4, 8, 16 and so on. When memory runs out the old array and count stay as they
// were, so the records already stored remain valid.
bool GifStream::AddImage(const GifImageRecord& record) {
  if (count_ == capacity_) {
    const uint32_t grown = capacity_ < 4 ? 4 : capacity_ * 2;
    auto* bigger = static_cast<GifImageRecord*>(TrackedAlloc(sizeof(GifImageRecord) * grown));
    if (!bigger) return false;
    // TrackedAlloc gives raw storage, so the records are constructed in place. They hold only
    // plain values, which is why the old array can be freed without running destructors.
    for (uint32_t i = 0; i < count_; ++i) new (&bigger[i]) GifImageRecord(images_[i]);
    TrackedFree(images_);
    images_ = bigger;
    capacity_ = grown;
  }
  new (&images_[count_++]) GifImageRecord(record);
  return true;
}

size_t GifStream::TableOf(uint32_t i, uint32_t* entries) const {
  const GifImageRecord& image = images_[i];
  // Offset 0 can stand for "no local table" because the signature occupies the start of the file.
  if (image.localTable != 0) {
    *entries = image.localEntries();
    return image.localTable;
  }
  *entries = globalEntries_;
  return globalTable_;
}

GifStatus GifStream::Parse(const uint8_t* bytes, size_t size) {
  Clear();
  bytes_ = bytes;
  size_ = size;
  hasLoop_ = false;
  loopCount_ = 1;
  Reader in(bytes, size);
  const uint8_t* header = in.Take(kGifHeaderBytes);
  if (!header) return GifStatus::kBadSignature;
  if (std::memcmp(header, "GIF87a", 6) == 0) {
    is89a_ = false;
  } else if (std::memcmp(header, "GIF89a", 6) == 0) {
    is89a_ = true;
  } else {
    return GifStatus::kBadSignature;
  }
  const uint8_t* screen = in.Take(kGifScreenBytes);
  if (!screen) return GifStatus::kTruncated;
  screenWidth_ = Word(screen);
  screenHeight_ = Word(screen + 2);
  background_ = screen[5];
  globalEntries_ = 0;
  globalTable_ = 0;
  if (GifHasTable(screen[4])) {
    globalEntries_ = GifTableEntries(screen[4]);
    globalTable_ = in.position();
    if (!in.Take(size_t{globalEntries_} * 3)) return GifStatus::kTruncated;
  }

  // Carries a control extension forward to the image it precedes. It outlives application and
  // unknown extensions in between, and a second control extension overwrites the first.
  GifImageRecord pending;
  for (;;) {
    uint8_t introducer = 0;
    // A file that just ends after its last block is read as if it had a trailer.
    if (!in.Byte(&introducer)) break;
    // A zero byte where a block should begin ends the file like a trailer, so padding after the
    // last image is not taken for a bad block.
    if (introducer == kGifTrailer || introducer == 0x00) break;
    if (introducer == kGifExtension) {
      uint8_t label = 0;
      if (!in.Byte(&label)) return GifStatus::kTruncated;
      if (label == kGifControlLabel) {
        uint8_t length = 0;
        if (!in.Byte(&length)) return GifStatus::kTruncated;
        if (length != 4) return GifStatus::kBadExtension;
        const uint8_t* control = in.Take(4);
        if (!control) return GifStatus::kTruncated;
        pending.hasControl = true;
        pending.controlPacked = control[0];
        pending.delay = Word(control + 1);
        pending.transparentIndex = control[3];
      } else if (label == kGifApplicationLabel) {
        uint8_t length = 0;
        if (!in.Byte(&length)) return GifStatus::kTruncated;
        if (length != 11) return GifStatus::kBadExtension;
        const uint8_t* id = in.Take(11);
        if (!id) return GifStatus::kTruncated;
        // The looping extension also goes by the name ANIMEXTS1.0.
        if (std::memcmp(id, "NETSCAPE2.0", 11) == 0 || std::memcmp(id, "ANIMEXTS1.0", 11) == 0) {
          // The looping sub-block: 1, then the count. Other sub-blocks (buffering) are
          // skipped below.
          uint8_t sub = 0;
          if (!in.Byte(&sub)) return GifStatus::kTruncated;
          if (sub != 0) {
            const uint8_t* data = in.Take(sub);
            if (!data) return GifStatus::kTruncated;
            // For the sub-block 3, 1, 5, 0 the length is 3, the first data byte 1 and the loop
            // count 5. The skip after the branches then consumes the terminator.
            if (sub == 3 && data[0] == 1) {
              hasLoop_ = true;
              loopCount_ = Word(data + 1);
            }
          } else {
            // The zero just read was the terminator. Falling through to the skip would take the
            // next block's introducer for a sub-block length.
            continue;
          }
        }
      }
      // Shared by every extension: a control extension has only its terminator left here, while an
      // unknown label has all its sub-blocks left.
      if (!in.SkipSubBlocks()) return GifStatus::kTruncated;
      continue;
    }
    if (introducer != kGifImageSeparator) return GifStatus::kBadBlock;
    const uint8_t* descriptor = in.Take(kGifDescriptorBytes);
    if (!descriptor) return GifStatus::kTruncated;
    GifImageRecord record = pending;
    // Reset so that this image's delay, disposal and transparency do not leak into a following
    // image that has no control extension.
    pending = GifImageRecord{};
    record.left = Word(descriptor);
    record.top = Word(descriptor + 2);
    record.width = Word(descriptor + 4);
    record.height = Word(descriptor + 6);
    record.packed = descriptor[8];
    if (GifHasTable(record.packed)) {
      record.localTable = in.position();
      if (!in.Take(size_t{record.localEntries()} * 3)) return GifStatus::kTruncated;
    }
    // Taken before the code-size byte is read, so the offset points at that byte and not at the
    // first sub-block.
    record.data = in.position();
    uint8_t codeSize = 0;
    if (!in.Byte(&codeSize)) return GifStatus::kTruncated;
    // An image whose data is cut short still counts: its decoder stops where the data ends.
    const bool complete = in.SkipSubBlocks();
    if (!AddImage(record)) return GifStatus::kOutOfMemory;
    if (!complete) break;
  }
  // Reaching the end of the blocks counts as success only if at least one image was stored.
  return count_ == 0 ? GifStatus::kNoImage : GifStatus::kOk;
}

}  // namespace kelv
