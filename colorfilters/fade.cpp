// The fade filter.
#include "colorfilters/fade.h"

#include "colorfilters/filter_page.h"
#include "resources/resource_ids.h"
#include "server/settings_array.h"
namespace kelv {

// Computes, for every pixel of a region, a mix of its source pixel and a fade target. On entry the
// alpha of each output pixel holds the coverage, so both loops read it before they write the
// result over it. Apply turns the settings into a kept share, a mode and a target, then passes one
// of the two loops to ApplyWithSource. FadePage carries the same settings between the dialog's
// controls and their records.
uint32_t FadeKeep(double amount) {
  // Stored settings are not trusted: outside 0..1 (or not a number) the share would
  // leave 0..65535.
  if (!(amount >= 0.0)) amount = 0.0;
  // A NaN is already 0 here, because the negated test above is true for it; a plain amount < 0.0
  // would let it through both tests and on to the integer cast.
  if (amount > 1.0) amount = 1.0;
  // Truncated, not rounded: amount 0.5 gives 32767.5 and so 32767, while 0 gives 65535 and 1 gives
  // 0.
  return static_cast<uint32_t>((1.0 - amount) * 65535.0);
}

void FadeToTransparency(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t keep) {
  for (size_t i = 0; i < count; ++i) {
    const Pixel64& s = source[i];
    Pixel64& p = pixels[i];
    // Must be read before p.alpha is assigned below, since the same field carries the coverage in
    // and the result out.
    const uint32_t m = p.alpha;
    p.blue = s.blue;
    p.green = s.green;
    p.red = s.red;
    if (m != 0) {
      p.alpha =
          static_cast<uint16_t>((MulDiv65535(keep, s.alpha) * m + (65535u - m) * s.alpha) / 65535u);
    } else {
      p.alpha = s.alpha;
    }
  }
}

void FadeToColor(const Pixel64* source, Pixel64* pixels, size_t count, uint32_t keep, Pixel64 c) {
  // keep + toward is exactly 65535, so each weighted sum below is at most 65535 * 65535 =
  // 4294836225 and still fits in 32 bits.
  const uint32_t toward = 65535u - keep;
  auto channel = [keep, toward](uint32_t s, uint32_t target, uint32_t m) {
    // With s = 40000, target 0 and keep 32767, x is 19999; at m = 32768 the next line then gives
    // 29999, about halfway back to the source.
    const uint32_t x = (s * keep + target * toward) / 65535u;
    return static_cast<uint16_t>((x * m + (65535u - m) * s) / 65535u);
  };
  for (size_t i = 0; i < count; ++i) {
    const Pixel64& s = source[i];
    Pixel64& p = pixels[i];
    const uint32_t m = p.alpha;
    if (m == 0) {
      // The blend would give the source as well at m = 0; the shortcut only saves the arithmetic.
      p = s;
      continue;
    }
    p.blue = channel(s.blue, c.blue, m);
    p.green = channel(s.green, c.green, m);
    p.red = channel(s.red, c.red, m);
    p.alpha = channel(s.alpha, c.alpha, m);
  }
}

FadeFilter::FadeFilter(IUnknown* outer, const ColorFilterDescriptor& descriptor)
    : ColorFilter(outer, descriptor) {
  DeclareSettings(kRows);
}

HRESULT STDMETHODCALLTYPE FadeFilter::Apply(IBitmapCanvas* host, FilterRegion* region, uint32_t) {
  if (HRESULT hr = CheckApplyArguments(host, region); FAILED(hr)) return hr;
  const uint32_t keep = FadeKeep(Real(kRows[kAmount]));
  // Read without clamping, so that a stored 7 is not turned into a valid mode; like 1, it matches
  // none of the tests below and keeps the zero target.
  const int32_t mode = IntegerUnclamped(kRows[kMode]);
  // A mode the page never offers fades toward transparent black.
  Pixel64 target = {};
  if (mode == kFadeToColor) {
    auto channel = [this](uint32_t index) { return static_cast<uint16_t>(Integer(kRows[index])); };
    // Pixel64 is filled in the order blue, green, red, alpha, whereas the settings run red, green,
    // blue, alpha.
    target = Pixel64{channel(kBlue), channel(kGreen), channel(kRed), channel(kAlpha)};
  }
  return ApplyWithSource(host, region, kResultFinal, 0, SourceRules{true, true},
                         [&](const Pixel64* source, Pixel64* pixels, const RegionGeometry& g) {
                           // The replace colour is asked for once the source is read.
                           if (mode == kFadeToReplaceColor) host->GetReplaceColor(&target);
                           if (mode == kFadeToTransparency) {
                             FadeToTransparency(source, pixels, g.pixelCount(), keep);
                           } else {
                             FadeToColor(source, pixels, g.pixelCount(), keep, target);
                           }
                         });
}

namespace {

// The fill control's choices: modes 0, 2 and 3.
constexpr uint32_t kFadeChoices = 13;
const SettingRow& kAmountRow = FadeFilter::kRows[FadeFilter::kAmount];
const SettingRow& kModeRow = FadeFilter::kRows[FadeFilter::kMode];

// The amount record is the slider's position / 100.
class FadePage : public FilterPage {
 public:
  using FilterPage::FilterPage;

 protected:
  // The mask 13 is 1 + 4 + 8, one bit for each mode offered.
  void AttachHostControls() override { AttachFillControl(kModeRow.control.id, kFadeChoices); }
  HRESULT StoreControls(SettingValue* values) override {
    if (SliderControl* slider = Slider(kAmountRow.control.id)) {
      StoreRecord(kAmountRow, values, slider->GetSliderValue() / 100.0, slider->window());
    }
    // The fill control gets a pointer to the mode record and works on the colour records behind
    // it, so settings 1 to 5 must stay consecutive and in this order.
    return StoreFillControl(kModeRow.control.id, values + kModeRow.index);
  }
  HRESULT LoadControls(const SettingValue* values) override {
    const SettingValue& amount = values[kAmountRow.index];
    SliderControl* slider = Slider(kAmountRow.control.id);
    // An integer record is accepted too, so 1 shows as 100 percent. A record of another type
    // leaves the slider's position and enabled state as they are.
    if (slider && (amount.type == kSettingReal || amount.type == kSettingInteger)) {
      const double value = amount.type == kSettingReal ? amount.real.value : amount.integer.value;
      slider->SetSliderValue(TruncToSlider(value * 100.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), amount);
    }
    return LoadFillControl(kModeRow.control.id, values + kModeRow.index);
  }
};

}  // namespace

OptionPage* FadeFilter::NewOptionPage(IOptionPageSite* site) {
  return MakeFilterPage<FadePage>(PageRequestFor(site));
}

// The class: its category flags, name string, dialog and toolbar bitmap.
KELV_COLOR_FILTER(BMPFadeCF, FadeFilter, 0x22000, IDS_CF_FADE, IDD_FADE, IDB_CF_FADE)

}  // namespace kelv
