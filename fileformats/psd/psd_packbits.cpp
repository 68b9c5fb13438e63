// PackBits rows.
#include "fileformats/psd/psd_packbits.h"

#include <algorithm>
#include <cstring>

namespace kelv::psd {
namespace {

// The part of a run of count bytes starting at decoded position at that falls inside
// the window: first byte of the run to keep and how many.
struct Overlap {
  size_t from;
  size_t count;
};

Overlap WindowOverlap(size_t at, size_t count, size_t skip, size_t outBytes) {
  const size_t begin = std::max(at, skip);
  const size_t end = std::min(at + count, skip + outBytes);
  if (begin >= end) return {0, 0};
  return {begin - at, end - begin};
}

}  // namespace

PackBitsResult DecodePackBits(const uint8_t* input, size_t size, size_t skip, uint8_t* out,
                              size_t outBytes) {
  PackBitsResult result{0, false};
  size_t in = 0;
  while (in < size) {
    const uint8_t n = input[in++];
    if (n == 128) continue;
    if (n < 128) {
      size_t count = size_t{n} + 1;
      if (count > size - in) {
        count = size - in;
        result.truncated = true;
      }
      const Overlap o = WindowOverlap(result.decoded, count, skip, outBytes);
      if (o.count)
        std::memcpy(out + (result.decoded + o.from - skip), input + in + o.from, o.count);
      result.decoded += count;
      in += count;
    } else {
      if (in >= size) {
        result.truncated = true;
        break;
      }
      const size_t count = 257 - size_t{n};
      const uint8_t value = input[in++];
      const Overlap o = WindowOverlap(result.decoded, count, skip, outBytes);
      if (o.count) std::memset(out + (result.decoded + o.from - skip), value, o.count);
      result.decoded += count;
    }
  }
  return result;
}

}  // namespace kelv::psd
