// The guard check of GuardedBuffer.
#include "support/guarded_buffer.h"

namespace kelv::test {

testing::AssertionResult CheckGuardBytes(const void* storage, size_t leadBytes, size_t payloadBytes,
                                         size_t trailBytes) {
  // Offsets in the message count from the first byte of the buffer.
  const auto* bytes = static_cast<const uint8_t*>(storage);
  for (size_t i = 0; i < leadBytes; ++i) {
    if (bytes[i] != kGuardByte) {
      return testing::AssertionFailure()
             << "the guard byte at offset -" << leadBytes - i << " was written";
    }
  }
  const uint8_t* trail = bytes + leadBytes + payloadBytes;
  for (size_t i = 0; i < trailBytes; ++i) {
    if (trail[i] != kGuardByte) {
      return testing::AssertionFailure()
             << "the guard byte at offset " << payloadBytes + i << " (past the buffer's "
             << payloadBytes << " bytes) was written";
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace kelv::test
