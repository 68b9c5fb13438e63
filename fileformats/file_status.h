// The framework's status values used inside the file filters: 0 is success, and a value
// whose two low bits are not both zero is a failure.
#pragma once

#include <cstdint>

namespace kelv {

using FrameworkStatus = uint32_t;

constexpr FrameworkStatus kStatusOk = 0;
constexpr FrameworkStatus kStatusOutOfMemory = 0x00020002;
constexpr FrameworkStatus kStatusUnsupportedFormat = 0x00030002;
constexpr FrameworkStatus kStatusFailure = 0x00040002;  // also a cancellation
constexpr FrameworkStatus kStatusShortWrite = 0x00090002;
constexpr FrameworkStatus kStatusInvalidArgument = 0x000A0002;
constexpr FrameworkStatus kStatusWriteError = 0x00640002;
constexpr FrameworkStatus kStatusReadError = 0x00650002;

constexpr bool StatusFailed(FrameworkStatus status) {
  return (status & 3) != 0;
}

}  // namespace kelv
