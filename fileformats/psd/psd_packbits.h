// PackBits rows of the layered picture format: a header byte n below 128 copies n + 1
// literal bytes, 128 is a no-op, and n above 128 repeats the next byte 257 - n times.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelv::psd {

struct PackBitsResult {
  size_t decoded;  // bytes the runs describe, stored or not
  bool truncated;  // a run's header promised bytes the input did not have
};

// Decodes input (size bytes) and keeps the decoded bytes skip .. skip + outBytes - 1 in
// out, so that a row much wider than the part wanted costs no buffer. Never writes past
// out and never reads past the input; bytes of out that no run reached are left as they
// were, and bytes beyond the window are dropped.
PackBitsResult DecodePackBits(const uint8_t* input, size_t size, size_t skip, uint8_t* out,
                              size_t outBytes);

}  // namespace kelv::psd
