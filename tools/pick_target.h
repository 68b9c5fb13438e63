// The host colour or zoom direction the eye dropper and the zoom tool address: 1 when
// the key flags hold 0x100000, else 2 when they hold 0x200000, else 0.
#pragma once

#include <cstdint>

namespace kelv {

constexpr int32_t PickTarget(int32_t flags) {
  if (flags & 0x100000) return 1;
  if (flags & 0x200000) return 2;
  return 0;
}

}  // namespace kelv
