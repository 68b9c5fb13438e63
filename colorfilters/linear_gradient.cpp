// The linear gradient filter.
#include "colorfilters/linear_gradient.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "colorfilters/affine_resampler.h"
#include "colorfilters/gradient_band_editor.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

// Paints colour bands by walking a fixed-point position over the region, one step per column and
// one per row. Apply copies the bands, ComputeLinearSteps derives the steps and the start from the
// selection's bounds, and the painter turns each position into a band index and a fraction; the
// finished buffer is then handed back. Product supplies the start with exact wide products, which
// later additions of the steps bring towards the band range. The page class moves the scaling
// between its slider and the stored record.
WidePosition WidePosition::Product(int64_t a, int64_t b) {
  // Schoolbook multiplication of the magnitudes in 32-bit halves, then the sign.
  const uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
  // Negating in unsigned arithmetic also gives the lowest int64_t its correct magnitude, where a
  // signed negation would overflow.
  const uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
  const uint64_t a0 = ua & 0xFFFFFFFFu, a1 = ua >> 32;
  const uint64_t b0 = ub & 0xFFFFFFFFu, b1 = ub >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three terms below 2^32 cannot overflow 64 bits; what passes the low half is carried into high_
  // below.
  const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  WidePosition product;
  product.low_ = (middle << 32) | (p00 & 0xFFFFFFFFu);
  product.high_ = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  // Two's complement negation across both words: the carry reaches the high word only when the low
  // one becomes 0. This also keeps a zero product at zero when one factor is negative.
  if ((a < 0) != (b < 0)) {
    product.low_ = ~product.low_ + 1;
    product.high_ = ~product.high_ + (product.low_ == 0 ? 1 : 0);
  }
  return product;
}

LinearSteps ComputeLinearSteps(const FilterRegion& region, int32_t bandCount, double angle,
                               double scaling, const LinearStretch& stretch) {
  // Scaling 0 gives max + min and scaling 1 leaves min. Both steps are proportional to o, so a
  // smaller o makes the bands wider.
  const double o = (1.0 - scaling) * stretch.max + stretch.min;
  // Degrees to radians. Even a more precise constant could shift the truncated steps and so the
  // painted pixels.
  const double theta = angle * 0.0174532925;
  const int64_t boundsWidth = int64_t{region.boundsRight} - region.boundsLeft;
  const int64_t boundsHeight = int64_t{region.boundsBottom} - region.boundsTop;
  const double bm = static_cast<double>(std::min(boundsWidth, boundsHeight));
  const double a = bandCount - 1;
  LinearSteps steps;
  // Steps held to 32 bits; an empty bounds rectangle (a division by 0) gives the ends
  // of that range, or 0 for no direction at all.
  steps.column = TruncateToInt32(o * (a * std::sin(theta) / bm) * 16384.0);
  steps.row = TruncateToInt32(o * (a * std::cos(theta) / bm) * 16384.0);
  steps.end = int64_t{bandCount - 1} * 16384;
  const int64_t centreY = (int64_t{region.boundsTop} + region.boundsBottom) / 2;
  const int64_t centreX = (int64_t{region.boundsLeft} + region.boundsRight) / 2;
  // Starts from mid-range at the centre and walks back to the region's corner. With 5 bands, 100 x
  // 100 bounds from 0, o = 1 and angle 0, row is 655 and column 0; a region at the top starts at
  // 32768 - 50 * 655 = 18, and row 50 is back at 32768.
  steps.start = WidePosition(steps.end / 2);
  // The centre comes from the bounds and only the distance from the region, so separate regions of
  // one selection continue the same gradient.
  steps.start -= WidePosition::Product(steps.row, centreY - region.top);
  steps.start -= WidePosition::Product(centreX - region.left, steps.column);
  return steps;
}

void PaintLinearGradient(FilterRegion& region, const BandTable& bands, const LinearSteps& steps) {
  const int64_t width = int64_t{region.right} - region.left;
  const int64_t height = int64_t{region.bottom} - region.top;
  if (width <= 0 || height <= 0) return;
  const Pixel64& first = bands.colours[0];
  const Pixel64& last = bands.last();
  Pixel64* p = region.pixels;
  WidePosition rowStart = steps.start;
  for (int64_t j = 0; j < height; ++j, rowStart += steps.row) {
    WidePosition g = rowStart;
    for (int64_t i = 0; i < width; ++i, ++p, g += steps.column) {
      const uint32_t m = p->alpha;
      if (g.IsNegative()) {
        *p = BandPaint(first, m);
      } else if (g.IsAbove(steps.end)) {
        *p = BandPaint(last, m);
      } else if (m != 0) {
        // Narrowing is exact here, since the tests above leave only positions from 0 to end.
        const int64_t position = static_cast<int64_t>(g);
        // Position 19668 gives k = 1 and remainder 3284, so q = 13136. At end itself k is count -
        // 1 with fraction 0, and k + 1 reads the extra entry behind the last band.
        const int64_t k = position >> 14;
        const uint32_t q = static_cast<uint32_t>(position & 0x3FFF) << 2;
        *p = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
      }
    }
  }
}

LinearGradientFilter::LinearGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GradientFilter(outer, descriptor, kRows) {}

HRESULT STDMETHODCALLTYPE LinearGradientFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                      uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  if (region->right <= region->left || region->bottom <= region->top) return S_OK;
  // The steps and the painter must use the same table, because end is derived from its count and
  // bounds the index.
  const BandTable bands = Bands();
  const LinearSteps steps =
      ComputeLinearSteps(*region, bands.count, RealUnclamped(kRows[kAngle]),
                         RealUnclamped(kRows[kScaling]), LinearStretchLimits());
#if KELV_VECTOR_KERNELS
  PaintLinearGradientVector(*region, bands, steps);
#else
  PaintLinearGradient(*region, bands, steps);
#endif
  HandBack(host, region, kResultPaint);
  return S_OK;
}

namespace {

const SettingRow& kScalingRow = LinearGradientFilter::kRows[LinearGradientFilter::kScaling];

// The angle is the framework's; the scaling record is the slider's position * 0.01.
class LinearGradientPage : public GradientPage {
 public:
  explicit LinearGradientPage(const PageRequest& request)
      : GradientPage(request, IDC_LINEAR_BANDS) {}

 protected:
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = GradientPage::StoreControls(values);
    if (SliderControl* scaling = Slider(kScalingRow.control.id)) {
      StoreRecord(kScalingRow, values, scaling->GetSliderValue() * 0.01, scaling->window());
    }
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = GradientPage::LoadControls(values);
    const SettingValue& scaling = values[kScalingRow.index];
    SliderControl* slider = Slider(kScalingRow.control.id);
    // Either numeric type is accepted, an integer 1 showing as 100; a record of another type
    // leaves the slider as it was.
    if (slider && (scaling.type == kSettingReal || scaling.type == kSettingInteger)) {
      const double value =
          scaling.type == kSettingReal ? scaling.real.value : scaling.integer.value;
      // Rounding matters because a stored 0.29 times 100 lands just below 29.
      slider->SetSliderValue(RoundToSlider(value * 100.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), scaling);
    }
    return result;
  }
};

}  // namespace

OptionPage* LinearGradientFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<LinearGradientPage>(PageRequestFor(site));
}

// Built from the 66 band rows, the array keeps 68 records.
static_assert(LinearGradientFilter::kSettingCount == 68);

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPLinearGradCF, LinearGradientFilter, 0x6000, IDS_CF_LINEAR_GRADIENT,
                  IDD_LINEAR_GRADIENT, IDB_CF_LINEAR_GRADIENT)

}  // namespace kelv
