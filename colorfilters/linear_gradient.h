// The linear gradient filter (BMPLinearGradCF): colour bands along a direction at any
// angle across the selection's bounds, handed back as paint (code 1002).
#pragma once

#include "colorfilters/gradient_bands.h"
#include "ui/number_format.h"

namespace kelv {

// A signed integer wider than 64 bits, in two's complement over two 64-bit words. The
// walk's start sums two products of a 32-bit step and a distance of up to 2^32, which
// can pass 2^64 before a region's pixels bring it back into the band range.
class WidePosition {
 public:
  constexpr WidePosition() = default;
  constexpr explicit WidePosition(int64_t value)
      : low_(static_cast<uint64_t>(value)), high_(value < 0 ? ~uint64_t{0} : 0) {}
  // The exact product a * b.
  static WidePosition Product(int64_t a, int64_t b);

  constexpr WidePosition& operator+=(const WidePosition& other) {
    const uint64_t low = low_ + other.low_;
    high_ += other.high_ + (low < low_ ? 1 : 0);
    low_ = low;
    return *this;
  }
  constexpr WidePosition& operator+=(int64_t value) { return *this += WidePosition(value); }
  constexpr WidePosition& operator-=(const WidePosition& other) {
    const uint64_t low = low_ - other.low_;
    high_ -= other.high_ + (low > low_ ? 1 : 0);
    low_ = low;
    return *this;
  }
  constexpr bool IsNegative() const { return static_cast<int64_t>(high_) < 0; }
  // True when the value is above limit, which is not negative.
  constexpr bool IsAbove(int64_t limit) const {
    return !IsNegative() && (high_ != 0 || low_ > static_cast<uint64_t>(limit));
  }
  // The value, when it fits in 64 bits.
  constexpr explicit operator int64_t() const { return static_cast<int64_t>(low_); }
  constexpr uint64_t low() const { return low_; }
  constexpr int64_t high() const { return static_cast<int64_t>(high_); }

 private:
  uint64_t low_ = 0;
  uint64_t high_ = 0;
};

// The fixed-point walk of the band position G (14 fraction bits) over a region.
struct LinearSteps {
  int64_t column = 0;  // D, added after each pixel
  int64_t row = 0;     // E, added to the row start after each row
  int64_t end = 0;     // U = (n - 1) * 16384
  WidePosition start;  // G0 at the region's top-left pixel
};

// o = (1 - scaling) * max + min, theta = angle * 0.0174532925, Bm = the smaller side of
// the bounds; D = trunc(o (A sin theta / Bm) 16384), E = trunc(o (A cos theta / Bm) 16384)
// with A = n - 1; G0 puts the centre of the bounds in the middle of the band range.
LinearSteps ComputeLinearSteps(const FilterRegion& region, int32_t bandCount, double angle,
                               double scaling, const LinearStretch& stretch);

// Paints the region's buffer: beyond either end of the range the end band's colour
// (coverage 0 included, with alpha 0), inside it the interpolated bands where the
// coverage is not 0.
void PaintLinearGradient(FilterRegion& region, const BandTable& bands, const LinearSteps& steps);
#if KELV_VECTOR_KERNELS
// PaintLinearGradient on vectors of pixels: the same pixels.
void PaintLinearGradientVector(FilterRegion& region, const BandTable& bands,
                               const LinearSteps& steps);
#endif

class LinearGradientFilter : public GradientFilter {
 public:
  enum Setting : uint32_t {
    kAngle = kBandSettingCount,  // 66, degrees
    kScaling = 67,               // 0..1
  };
  // Dialog 128: the band editor, the angle in a numeric field (one decimal, step 1, page
  // 10) and the scaling on a slider in hundredths (page 5) with a percent label. Both
  // reals are used as they stand, a NaN included.
  static constexpr auto kRows = WithBandRows({
      {.index = kAngle,
       .name = "angle",
       .meaning = "direction of the bands",
       .type = kSettingReal,
       .value = 0.0,
       .minimum = 0.0,
       .maximum = 7200.0,
       .continuous = 1,
       .flags = kRowStoredByControl | kRowPassesNaN,
       .unit = "degrees",
       .shownDecimals = 1,
       .control = Field(IDC_LINEAR_ANGLE, 1, 1.0, 10.0)},
      {.index = kScaling,
       .name = "scaling",
       .meaning = "how much the bands are stretched, 0..1",
       .type = kSettingReal,
       .value = 0.0,
       .minimum = 0.0,
       .maximum = 1.0,
       .continuous = 1,
       .flags = kRowPassesNaN,
       .unit = "%",
       .shownScale = 100.0,
       .control = WithLabel(WithRange(Slider(IDC_LINEAR_SCALING, 5), 0, 100, 0),
                            IDC_LINEAR_SCALING_LABEL, 0, 0, kNumberPercent)},
  });
  static constexpr uint32_t kSettingCount = SettingCountOf(kRows);

  LinearGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor);

  // Nothing is handed back for an empty region; otherwise code 1002 and 0.
  HRESULT STDMETHODCALLTYPE Apply(IBitmapCanvas* host, FilterRegion* region,
                                  uint32_t flags) override;

 protected:
  OptionPage* NewOptionPage(IOptionPageSite* site) override;
};

}  // namespace kelv
