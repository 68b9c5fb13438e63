// The color filters by class byte and the fill settings of those that take them, for
// driving them through the module's class factory on a FakeCanvas.
#pragma once

#include <cstdint>
#include <vector>

#include "support/filter_object.h"
#include "support/setting_records.h"

namespace kelv::test {

// Class bytes of the color filters.
enum FilterClass : uint8_t {
  // Tone, neighbourhood and solid color.
  kSolidColor = 0x06,
  kSharpen = 0x28,
  kSmudge = 0x0E,
  kGaussianBlur = 0x42,
  kEmboss = 0x15,
  kColorize = 0x27,
  kBrightnessContrast = 0x1E,
  kGrayscale = 0x1C,
  kGamma = 0x29,
  kDilate = 0x24,
  kErode = 0x25,
  kFade = 0x43,
  kInvert = 0x44,
  kNoise = 0x37,
  // Geometric, shadow and gradient.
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
