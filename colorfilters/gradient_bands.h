// What the linear and elliptical gradients share: the band settings (up to 16 colour
// bands), band interpolation, the stretch limits of the settings block and the base
// class that keeps the 66 band records.
#pragma once

#include "colorfilters/color_filter.h"

namespace kelv {

constexpr int32_t kMinBands = 2;
constexpr int32_t kMaxBands = 16;

// Band records of both gradients: 0 number of bands, 1 current band, then red, green,
// blue and alpha of each of the 16 bands.
enum BandSetting : uint32_t {
  kBandCount = 0,
  kCurrentBand = 1,
  kFirstBandColour = 2,
  kBandSettingCount = kFirstBandColour + 4 * kMaxBands,  // 66
};

// The record of channel `channel` (0 red, 1 green, 2 blue, 3 alpha) of band k.
constexpr uint32_t BandRecord(int32_t k, int32_t channel) {
  return kFirstBandColour + 4 * static_cast<uint32_t>(k) + static_cast<uint32_t>(channel);
}

// The band colours Apply works with. colours[count] repeats the last band, so that the
// interpolation at the very end of the range (fraction 0) never reads past the bands.
struct BandTable {
  int32_t count = kMinBands;
  Pixel64 colours[kMaxBands + 1] = {};
  const Pixel64& last() const { return colours[count - 1]; }
};

// Each of the four channels: (a.ch * (65535 - q) + b.ch * q) / 65535, q 0..65535.
Pixel64 InterpolateBands(const Pixel64& a, const Pixel64& b, uint32_t q);

// A band colour as paint at coverage m: the colour channels, alpha = alpha * m / 65535.
inline Pixel64 BandPaint(const Pixel64& colour, uint32_t m) {
  return Pixel64{colour.blue, colour.green, colour.red,
                 static_cast<uint16_t>(colour.alpha * m / 65535u)};
}

// The source value of band k's initial colour in the host's colour model, which the
// band editor converts with the site's ConvertColor: 32768, 65535,
// ((8k mod 16) + k) * 4095 truncated to 16 bits, 65535.
void InitialBandSource(int32_t k, uint16_t source[4]);

// The stretch limits of the settings block (the defaults when no block is loaded).
struct LinearStretch {
  double min = 0.05;
  double max = 1.5;
};
struct EllipticalStretch {
  double xMin = 0.4;
  double yMin = 0.4;
  double xMax = 1.8;
  double yMax = 1.8;
};
LinearStretch LinearStretchLimits();
EllipticalStretch EllipticalStretchLimits();

class GradientFilter : public ColorFilter {
 public:
  // Writes the band records: two bands, the first current, and sixteen distinct
  // colours until a page converts the host's own initial colours.
  GradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

 protected:
  // The bands of the settings: the count held to 2..16, each channel to 0..65535.
  BandTable Bands() const;
};

}  // namespace kelv
