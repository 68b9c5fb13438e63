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

LinearSteps ComputeLinearSteps(const FilterRegion& region, int32_t bandCount, double angle,
                               double scaling, const LinearStretch& stretch) {
  const double o = (1.0 - scaling) * stretch.max + stretch.min;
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
  steps.start = __int128{steps.end / 2} - __int128{steps.row} * (centreY - region.top) -
                __int128{centreX - region.left} * steps.column;
  return steps;
}

void PaintLinearGradient(FilterRegion& region, const BandTable& bands, const LinearSteps& steps) {
  const int64_t width = int64_t{region.right} - region.left;
  const int64_t height = int64_t{region.bottom} - region.top;
  if (width <= 0 || height <= 0) return;
  const Pixel64& first = bands.colours[0];
  const Pixel64& last = bands.last();
  Pixel64* p = region.pixels;
  __int128 rowStart = steps.start;
  for (int64_t j = 0; j < height; ++j, rowStart += steps.row) {
    __int128 g = rowStart;
    for (int64_t i = 0; i < width; ++i, ++p, g += steps.column) {
      const uint32_t m = p->alpha;
      if (g < 0) {
        *p = BandPaint(first, m);
      } else if (g > steps.end) {
        *p = BandPaint(last, m);
      } else if (m != 0) {
        const int64_t position = static_cast<int64_t>(g);
        const int64_t k = position >> 14;
        const uint32_t q = static_cast<uint32_t>(position & 0x3FFF) << 2;
        *p = BandPaint(InterpolateBands(bands.colours[k], bands.colours[k + 1], q), m);
      }
    }
  }
}

LinearGradientFilter::LinearGradientFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : GradientFilter(outer, descriptor) {
  InitRealSetting(kAngle, 0.0, 0.0, 7200.0, true);
  InitRealSetting(kScaling, 0.0, 0.0, 1.0, true);
}

HRESULT STDMETHODCALLTYPE LinearGradientFilter::Apply(IBitmapCanvas* host, FilterRegion* region,
                                                      uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  if (region->right <= region->left || region->bottom <= region->top) return S_OK;
  const BandTable bands = Bands();
  const LinearSteps steps = ComputeLinearSteps(*region, bands.count, RealSetting(kAngle, 0.0),
                                               RealSetting(kScaling, 0.0), LinearStretchLimits());
  PaintLinearGradient(*region, bands, steps);
  HandBack(host, region, kResultPaint);
  return S_OK;
}

namespace {

// Dialog 128: the band editor over static 1112, the angle in a numeric field (one
// decimal, step 1, page 10) and the scaling on a slider in hundredths (page 5) with a
// percent label.
const FieldSpec kLinearFields[] = {
    {IDC_LINEAR_ANGLE, LinearGradientFilter::kAngle, 0.0, 7200.0, 0.0, 1, 1.0, 10.0},
};
const SliderSpec kLinearSliders[] = {{IDC_LINEAR_SCALING, -1, 0, 0, 100, 5}};
const LabelSpec kLinearLabels[] = {
    {IDC_LINEAR_SCALING_LABEL, IDC_LINEAR_SCALING, {0, 0, kNumberPercent}},
};

class LinearGradientPage : public GradientPage {
 public:
  explicit LinearGradientPage(const PageRequest& request)
      : GradientPage(request, PageControls{kLinearSliders, kLinearFields, kLinearLabels, {}},
                     IDC_LINEAR_BANDS) {}

 protected:
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT result = GradientPage::StoreControls(values);
    if (SliderControl* scaling = Slider(IDC_LINEAR_SCALING)) {
      HWND window = scaling->window();
      SetRealSetting(values[LinearGradientFilter::kScaling], scaling->GetSliderValue() * 0.01, 0.0,
                     1.0, 1, !window || IsWindowEnabled(window));
    }
    return result;
  }
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT result = GradientPage::LoadControls(values);
    const SettingValue& scaling = values[LinearGradientFilter::kScaling];
    SliderControl* slider = Slider(IDC_LINEAR_SCALING);
    if (slider && (scaling.type == kSettingReal || scaling.type == kSettingInteger)) {
      const double value =
          scaling.type == kSettingReal ? scaling.real.value : scaling.integer.value;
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

}  // namespace kelv
