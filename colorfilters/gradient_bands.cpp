// The gradients' shared band records and stretch limits.
#include "colorfilters/gradient_bands.h"

#include "server/module.h"

namespace kelv {

// Supplies both gradients with blended band colours, the source values of the initial colours, the
// stretch limits and a table of the band settings. The limits come from the module's settings
// block if there is one, otherwise from the defaults in the structs. Bands reads the records anew
// on each call.
Pixel64 InterpolateBands(const Pixel64& a, const Pixel64& b, uint32_t q) {
  const uint32_t p = 65535u - q;
  auto mix = [p, q](uint32_t x, uint32_t y) {
    // The weights add up to 65535, so the sum is at most 65535 * 65535, which still fits in 32
    // unsigned bits.
    return static_cast<uint16_t>((x * p + y * q) / 65535u);
  };
  return Pixel64{mix(a.blue, b.blue), mix(a.green, b.green), mix(a.red, b.red),
                 mix(a.alpha, b.alpha)};
}

void InitialBandSource(int32_t k, uint16_t source[4]) {
  source[0] = 32768;
  source[1] = 65535;
  // Band 3 gets (8 + 3) * 4095 = 45045.
  source[2] = InitialBandGrey(k);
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

GradientFilter::GradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor,
                               SettingRows rows)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(rows);
}

BandTable GradientFilter::Bands() const {
  BandTable bands;
  bands.count = Integer(kBandRows[kBandCount]);
  auto channel = [this](int32_t k, int32_t c) {
    return static_cast<uint16_t>(Integer(kBandRows[BandRecord(k, c)]));
  };
  for (int32_t k = 0; k < kMaxBands; ++k) {
    bands.colours[k] = Pixel64{channel(k, 2), channel(k, 1), channel(k, 0), channel(k, 3)};
  }
  // This follows the loop, which would otherwise overwrite the repeated entry. With five bands
  // entry 5 repeats entry 4; with sixteen it uses the table's extra slot.
  bands.colours[bands.count] = bands.colours[bands.count - 1];
  return bands;
}

}  // namespace kelv
