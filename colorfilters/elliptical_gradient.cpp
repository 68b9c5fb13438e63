// The elliptical gradient filter.
#include "colorfilters/elliptical_gradient.h"

#include <algorithm>
#include <cmath>
#include "colorfilters/gradient_band_editor.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"

namespace kelv {

// Paints elliptical colour bands around a movable centre. ComputeEllipse condenses the bounds and
// settings into a centre and two factors that convert pixels to band units, and the paint step
// measures each covered pixel with them and blends the two bands its distance falls between. Apply
// reads the bands first because their count enters the geometry, then paints the region in place
// and hands it back. The option page maps slider positions to the same settings and can keep the
// two scalings in step.
EllipseGeometry ComputeEllipse(const FilterRegion& region, int32_t bandCount, double xScaling,
                               double yScaling, double xOffset, double yOffset,
                               const EllipticalStretch& stretch) {
  // The subtraction is done in 64 bits because the difference of two int32_t edges may not fit in
  // 32. Halving drops the odd pixel: a width of 101 gives 50.
  const int64_t gx = (int64_t{region.boundsRight} - region.boundsLeft) / 2;
  const int64_t gy = (int64_t{region.boundsBottom} - region.boundsTop) / 2;
  EllipseGeometry ellipse;
  // Offset -1 gives the left edge, 0 the middle and 1 the far side. For bounds 0 to 200 an offset
  // of 0.5 puts cx at 150.
  ellipse.cx = static_cast<double>(gx) * (xOffset + 1.0) + region.boundsLeft;
  // The sign is reversed because y grows downward: with bounds 0 to 100 an offset of 0.5 gives cy
  // = 25, in the upper half.
  ellipse.cy = (1.0 - yOffset) * static_cast<double>(gy) + region.boundsTop;
  // At a stretch of 1 the last band is reached at the shorter half side: 5 bands and a half side
  // of 100 give 0.04 per pixel, hence 4 after 100 pixels. A half side of 0 makes this infinite or
  // NaN, which the paint step has to cope with.
  const double c = static_cast<double>(bandCount - 1) / static_cast<double>(std::min(gx, gy));
  // Scaling 1 leaves the stretch minimum and 0 the maximum; a larger factor packs the bands closer
  // together. With c = 0.04, limits 1 and 3 and a scaling of 0.5, fx is 0.08.
  ellipse.fx = c * (stretch.xMin + (stretch.xMax - stretch.xMin) * (1.0 - xScaling));
  ellipse.fy = c * (stretch.yMin + (stretch.yMax - stretch.yMin) * (1.0 - yScaling));
  return ellipse;
}

void PaintEllipticalGradient(FilterRegion& region, const BandTable& bands,
                             const EllipseGeometry& ellipse) {
  const int64_t width = int64_t{region.right} - region.left;
  const int64_t height = int64_t{region.bottom} - region.top;
  if (width <= 0 || height <= 0) return;
  const double end = bands.count - 1;
  const double fx2 = ellipse.fx * ellipse.fx;
  const double fy2 = ellipse.fy * ellipse.fy;
  Pixel64* p = region.pixels;
  for (int64_t j = 0; j < height; ++j) {
    // Positions are taken in the coordinates of the bounds, not relative to the region, so a
    // region covering only part of the bounds receives the matching part of the gradient.
    const double dy = static_cast<double>(region.top + j) - ellipse.cy;
    const double rowTerm = dy * dy * fy2;
    // The pointer advances in the loop header, so the continue statements below still move on to
    // the next pixel.
    for (int64_t i = 0; i < width; ++i, ++p) {
      const uint32_t m = p->alpha;
      if (m == 0) continue;
      const double dx = static_cast<double>(region.left + i) - ellipse.cx;
      const double distance = std::sqrt(dx * dx * fx2 + rowTerm);
      // Not a number (a bounds rectangle too small for any band) counts as beyond
      // the last band, like every distance past n - 1.
      if (!(distance <= end)) {
        *p = BandPaint(bands.last(), m);
        continue;
      }
      // The whole part selects the band and the fraction becomes a 16-bit weight towards the next
      // one. A distance of 2.25 gives k = 2 and q = 16383.
      const int32_t k = static_cast<int32_t>(distance);
      const uint32_t q = static_cast<uint32_t>((distance - k) * 65535.0);
      *p = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
    }
  }
}

EllipticalGradientFilter::EllipticalGradientFilter(IUnknown* outer,
                                                   const ColorFilterDescriptor& descriptor)
    : GradientFilter(outer, descriptor, kRows) {}

HRESULT STDMETHODCALLTYPE EllipticalGradientFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                          uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  if (region->right <= region->left || region->bottom <= region->top) return S_OK;
  const BandTable bands = Bands();
  // A NaN in a scaling or offset carries through the geometry into each distance, so every covered
  // pixel then gets the last band.
  const EllipseGeometry ellipse = ComputeEllipse(
      *region, bands.count, RealUnclamped(kRows[kXScaling]), RealUnclamped(kRows[kYScaling]),
      RealUnclamped(kRows[kXOffset]), RealUnclamped(kRows[kYOffset]), EllipticalStretchLimits());
#if KELV_VECTOR_KERNELS
  PaintEllipticalGradientVector(*region, bands, ellipse);
#else
  PaintEllipticalGradient(*region, bands, ellipse);
#endif
  HandBack(host, region, kResultPaint);
  return S_OK;
}

namespace {

const SettingRow& kLockRow = EllipticalGradientFilter::kRows[EllipticalGradientFilter::kLockScale];
// The slider records: value = position * 0.01 + the record's minimum.
constexpr uint32_t kSliderRecords[] = {
    EllipticalGradientFilter::kXScaling, EllipticalGradientFilter::kYScaling,
    EllipticalGradientFilter::kXOffset, EllipticalGradientFilter::kYOffset};

class EllipticalGradientPage : public GradientPage {
 public:
  explicit EllipticalGradientPage(const PageRequest& request)
      : GradientPage(request, IDC_ELLIPTICAL_BANDS) {}

 protected:
  void InitControls() override { InitCheck(kLockRow); }
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = GradientPage::StoreControls(values);
    StoreCheck(kLockRow, values);
    // Adding the minimum lets one formula serve both ranges: position 150 of an offset slider
    // gives 0.5, position 50 of a scaling slider also 0.5. A slider that is not there leaves its
    // record alone.
    for (uint32_t index : kSliderRecords) {
      const SettingRow& row = EllipticalGradientFilter::kRows[index];
      SliderControl* slider = Slider(row.control.id);
      if (!slider) continue;
      StoreRecord(row, values, slider->GetSliderValue() * 0.01 + row.minimum, slider->window());
    }
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = GradientPage::LoadControls(values);
    LoadCheck(kLockRow, values);
    for (uint32_t index : kSliderRecords) {
      const SettingRow& row = EllipticalGradientFilter::kRows[index];
      const SettingValue& record = values[index];
      SliderControl* slider = Slider(row.control.id);
      // Integer records are accepted beside reals; for other types the slider keeps its position.
      if (!slider || (record.type != kSettingReal && record.type != kSettingInteger)) continue;
      const double value = record.type == kSettingReal ? record.real.value : record.integer.value;
      // Inverse of the mapping in StoreControls: an offset of 0.5 gives position 150. Plain
      // truncation could lose a step, since 0.29 * 100 comes out just under 29 in double
      // precision.
      slider->SetSliderValue(RoundToSlider((value - row.minimum) * 100.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), record);
    }
    return result;
  }
  // While "Lock Scale" is ticked a moved scaling slider brings the other along, and
  // ticking it brings the Y scaling to the X scaling.
  void OnControlChanged(int id) override {
    if (!IsChecked(IDC_ELLIPTICAL_LOCK)) return;
    int leader = 0, follower = 0;
    // Ticking the box counts as a move of the X slider, so X leads in both cases.
    if (id == IDC_ELLIPTICAL_LOCK || id == IDC_ELLIPTICAL_X_SCALING) {
      leader = IDC_ELLIPTICAL_X_SCALING;
      follower = IDC_ELLIPTICAL_Y_SCALING;
    } else if (id == IDC_ELLIPTICAL_Y_SCALING) {
      leader = IDC_ELLIPTICAL_Y_SCALING;
      follower = IDC_ELLIPTICAL_X_SCALING;
    } else {
      return;
    }
    SliderControl* from = Slider(leader);
    SliderControl* to = Slider(follower);
    if (!from || !to) return;
    // The scope object has to exist before the follower is set and lasts until the function ends.
    LoadingScope quiet(*this);
    // Copying the raw position is enough because both scaling sliders run from 0 to 100 with the
    // same minimum; different ranges would need a conversion here.
    to->SetSliderValue(from->GetSliderValue(), TRUE, FALSE);
  }
};

}  // namespace

OptionPage* EllipticalGradientFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<EllipticalGradientPage>(PageRequestFor(site));
}

// Built from the 66 band rows, the array keeps 71 records.
static_assert(EllipticalGradientFilter::kSettingCount == 71);

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPEllipticalGradCF, EllipticalGradientFilter, 0x6000, IDS_CF_ELLIPTICAL_GRADIENT,
                  IDD_ELLIPTICAL_GRADIENT, IDB_CF_ELLIPTICAL_GRADIENT)

}  // namespace kelv
