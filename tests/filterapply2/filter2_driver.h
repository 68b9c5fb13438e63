// The geometric, shadow and gradient filters by class byte and their fill settings, for
// driving them through the module's class factory on a FakeCanvas.
#pragma once

#include <cstdint>
#include <vector>

#include "support/filter_object.h"
#include "support/setting_records.h"

namespace kelv::test {

// Class bytes of the filters of this family.
enum Filter2Class : uint8_t {
  kFlip = 0x2B,
  kMirror = 0x2E,
  kDropShadow = 0x21,
  kMove = 0x1D,
  kSize = 0x30,
  kRotate = 0x2F,
  kLinearGradient = 0x1B,
  kEllipticalGradient = 0x34,
};

// Fill modes by number, as the host's fill control stores them.
enum FillModeNumber : int32_t {
  kFillClear = 0,
  kFillKeep = 1,
  kFillColor = 2,
  kFillReplaceColor = 3,
  kFillWrap = 4,
  kFillWrapToo = 5,
};

// The five records of a fill choice: mode, red, green, blue, alpha.
inline void AppendFill(std::vector<SettingValue>& values, int32_t mode, Pixel64 colour = {}) {
  values.push_back(IntegerRecord(mode, 0, 5, 0));
  values.push_back(IntegerRecord(colour.red, 0, 65535));
  values.push_back(IntegerRecord(colour.green, 0, 65535));
  values.push_back(IntegerRecord(colour.blue, 0, 65535));
  values.push_back(IntegerRecord(colour.alpha, 0, 65535));
}

}  // namespace kelv::test
