// The gradients' shared band records and stretch limits.
#include "colorfilters/gradient_bands.h"

#include "server/module.h"

namespace kelv {

Pixel64 InterpolateBands(const Pixel64& a, const Pixel64& b, uint32_t q) {
  const uint32_t p = 65535u - q;
  auto mix = [p, q](uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x * p + y * q) / 65535u);
  };
  return Pixel64{mix(a.blue, b.blue), mix(a.green, b.green), mix(a.red, b.red),
                 mix(a.alpha, b.alpha)};
}

void InitialBandSource(int32_t k, uint16_t source[4]) {
  source[0] = 32768;
  source[1] = 65535;
  source[2] = static_cast<uint16_t>(((8 * k) % 16 + k) * 4095);
  source[3] = 65535;
}

LinearStretch LinearStretchLimits() {
  LinearStretch limits;
  if (const ModuleObject* module = Module(); module && module->settings) {
    limits.min = module->settings->linearStretchMin;
    limits.max = module->settings->linearStretchMax;
  }
  return limits;
}

EllipticalStretch EllipticalStretchLimits() {
  EllipticalStretch limits;
  if (const ModuleObject* module = Module(); module && module->settings) {
    limits.xMin = module->settings->ellipticalStretchXMin;
    limits.yMin = module->settings->ellipticalStretchYMin;
    limits.xMax = module->settings->ellipticalStretchXMax;
    limits.yMax = module->settings->ellipticalStretchYMax;
  }
  return limits;
}

GradientFilter::GradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  InitIntegerSetting(kBandCount, kMinBands, kMinBands, kMaxBands, true);
  InitIntegerSetting(kCurrentBand, 0, 0, kMinBands - 1, false);
  // Greys from the third component of the host's sixteen source values, which are
  // distinct for the sixteen bands.
  for (int32_t k = 0; k < kMaxBands; ++k) {
    uint16_t source[4];
    InitialBandSource(k, source);
    for (int32_t channel = 0; channel < 3; ++channel) {
      InitIntegerSetting(BandRecord(k, channel), source[2], 0, 65535, true);
    }
    InitIntegerSetting(BandRecord(k, 3), 65535, 0, 65535, true);
  }
}

BandTable GradientFilter::Bands() const {
  BandTable bands;
  bands.count = ClampSetting(IntegerSetting(kBandCount, kMinBands), kMinBands, kMaxBands);
  auto channel = [this](int32_t k, int32_t c) {
    return static_cast<uint16_t>(ClampSetting(IntegerSetting(BandRecord(k, c), 0), 0, 65535));
  };
  for (int32_t k = 0; k < kMaxBands; ++k) {
    bands.colours[k] = Pixel64{channel(k, 2), channel(k, 1), channel(k, 0), channel(k, 3)};
  }
  bands.colours[bands.count] = bands.colours[bands.count - 1];
  return bands;
}

}  // namespace kelv
