// The tone, neighbourhood and solid color filters by class byte, driven through the
// module's class factory on a FakeCanvas.
#pragma once

#include <cstdint>

#include "support/filter_object.h"
#include "support/setting_records.h"

namespace kelv::test {

// Class bytes of the filters of this family.
enum FilterClass : uint8_t {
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
};

}  // namespace kelv::test
