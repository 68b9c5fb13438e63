// What the linear and elliptical gradients share: the band settings (up to 16 colour
// bands), band interpolation, the stretch limits of the settings block and the base
// class that keeps the 66 band records.
#pragma once

#include <array>
#include <cstddef>

#include "colorfilters/color_filter.h"
#include "resources/resource_ids.h"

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
// The grey band k's records start with, until a page converts the host's own initial
// colours: the third component of its source value, distinct for the sixteen bands.
constexpr uint16_t InitialBandGrey(int32_t k) {
  return static_cast<uint16_t>(((8 * k) % 16 + k) * 4095);
}

// The names of the band colour records: "band1.red" .. "band16.alpha".
struct BandRecordNames {
  char text[4 * kMaxBands][16];
};
constexpr BandRecordNames MakeBandRecordNames() {
  constexpr const char* kChannels[] = {"red", "green", "blue", "alpha"};
  BandRecordNames names = {};
  for (int32_t k = 0; k < kMaxBands; ++k) {
    for (int32_t channel = 0; channel < 4; ++channel) {
      char* out = names.text[4 * k + channel];
      int n = 0;
      for (const char* c = "band"; *c; ++c) out[n++] = *c;
      if (k + 1 >= 10) out[n++] = static_cast<char>('0' + (k + 1) / 10);
      out[n++] = static_cast<char>('0' + (k + 1) % 10);
      out[n++] = '.';
      for (const char* c = kChannels[channel]; *c; ++c) out[n++] = *c;
    }
  }
  return names;
}
inline constexpr BandRecordNames kBandRecordNames = MakeBandRecordNames();

// The 66 band records' rows, in record order. Dialog 129 (the band editor) shows them:
// the number of bands in a numeric field (step 1, page 5), the current band in a list,
// the current band's colour in a host colour control. A colour record of another type
// reads as 0.
using BandRows = std::array<SettingRow, kBandSettingCount>;
constexpr BandRows MakeBandRows() {
  constexpr const char* kMeanings[] = {"red of the band", "green of the band", "blue of the band",
                                       "alpha of the band"};
  BandRows rows = {};
  rows[kBandCount] = {.index = kBandCount,
                      .name = "bands",
                      .meaning = "number of colour bands",
                      .type = kSettingInteger,
                      .value = kMinBands,
                      .minimum = kMinBands,
                      .maximum = kMaxBands,
                      .continuous = 1,
                      .flags = kRowStoredByControl | kRowIntegerField,
                      .control = Field(IDC_BANDS_COUNT, 0, 1.0, 5.0)};
  rows[kCurrentBand] = {.index = kCurrentBand,
                        .name = "band",
                        .meaning = "the band being edited, from 0",
                        .type = kSettingInteger,
                        .value = 0,
                        .minimum = 0,
                        .maximum = kMinBands - 1,
                        .control = Control(kControlChoice, IDC_BANDS_CURRENT)};
  for (int32_t k = 0; k < kMaxBands; ++k) {
    for (int32_t channel = 0; channel < 4; ++channel) {
      const uint32_t index = BandRecord(k, channel);
      rows[index] =
          ColourChannelRow(index, kBandRecordNames.text[4 * k + channel], kMeanings[channel],
                           channel == 3 ? 65535 : InitialBandGrey(k), 0, kRowFallbackZero);
      rows[index].control = Control(kControlBands, IDC_BANDS_COLOR);
    }
  }
  return rows;
}
inline constexpr BandRows kBandRows = MakeBandRows();

// A gradient's rows: the band rows followed by the filter's own.
template <size_t N>
constexpr std::array<SettingRow, kBandSettingCount + N> WithBandRows(const SettingRow (&own)[N]) {
  std::array<SettingRow, kBandSettingCount + N> rows = {};
  for (size_t i = 0; i < kBandSettingCount; ++i) rows[i] = kBandRows[i];
  for (size_t i = 0; i < N; ++i) rows[kBandSettingCount + i] = own[i];
  return rows;
}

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
  // Declares the filter's rows (WithBandRows): two bands, the first current, and sixteen
  // distinct colours until a page converts the host's own initial colours.
  GradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor, SettingRows rows);

 protected:
  // The bands of the settings: the count held to 2..16, each channel to 0..65535.
  BandTable Bands() const;
};

}  // namespace kelv
