// The zlib hooks of the native document filters.
#include "fileformats/kvd/zlib_hooks.h"

#include <zlib.h>

#include "server/tracked_allocator.h"

namespace kelv {
namespace {

// Deflates payloads on their way into a file and inflates them on the way out, with zlib's
// one-call functions. A payload that is too short, gets no buffer or fails to compress is declined
// with false, which stores it as is instead of failing the write. An accepted buffer passes to the
// caller and must come back through ReleasePayload, which frees it with the matching allocator.
class ZlibHooks final : public RecordHooks {
 public:
  bool CompressPayload(const uint8_t* data, int32_t size, uint8_t** stored, uint64_t* storedSize,
                       uint8_t* compression) const override {
    if (size < kMinCompressedPayload) return false;
    // Room for incompressible data: size + size / 200 + 12 bytes.
    uLongf capacity = static_cast<uLongf>(size) + static_cast<uLongf>(size) / 200 + 12;
    auto* out = static_cast<uint8_t*>(TrackedAlloc(capacity));
    if (!out) return false;
    if (compress(out, &capacity, data, static_cast<uLong>(size)) != Z_OK) {
      TrackedFree(out);
      return false;
    }
    *stored = out;
    *storedSize = capacity;
    *compression = kPayloadZlib;
    return true;
  }

  void ReleasePayload(uint8_t* stored) const override { TrackedFree(stored); }

  FrameworkStatus InflatePayload(uint8_t compression, const uint8_t* stored, uint64_t storedSize,
                                 uint8_t* destination, uint64_t capacity) const override {
    if (compression != kPayloadZlib) return kStatusFailure;
    uLongf length = static_cast<uLongf>(capacity);
    // zlib wants a destination even for an empty output.
    Bytef empty = 0;
    // A stream that inflates to more than capacity bytes fails here; a shorter one succeeds, and
    // its length is not reported.
    if (uncompress(capacity ? destination : &empty, &length, stored,
                   static_cast<uLong>(storedSize)) != Z_OK) {
      return kStatusFailure;
    }
    return kStatusOk;
  }
};

const ZlibHooks kZlibHooks;

}  // namespace

const RecordHooks& ZlibRecordHooks() {
  return kZlibHooks;
}

}  // namespace kelv
