// The wave transition.
#include "transitions/wave.h"

#include <algorithm>
#include <cmath>

#include "resources/resource_ids.h"
#include "server/settings_array.h"
#include "transitions/transition_page.h"

namespace kelv {

namespace {

// Dialog 110. The amplitude is stored in pixels (slider / 100); its record keeps the
// slider's bounds, which are not applied to the value.
constexpr SettingRow kRows[] = {
    {.index = WaveTransition::kWaves,
     .name = "waves",
     .meaning = "number of waves over the frame's height",
     .type = kSettingInteger,
     .value = 10,
     .minimum = 1,
     .maximum = 25,
     .continuous = 1,
     .flags = kRowStoredByControl | kRowIntegerField,
     .control = Field(IDC_WAVE_COUNT, 0, 1, 5)},
    {.index = WaveTransition::kVertical,
     .name = "vertical",
     .meaning = "1 displaces columns, 0 rows",
     .type = kSettingInteger,
     .value = 0,
     .minimum = 0,
     .maximum = 1,
     .continuous = 0,
     .control = Control(kControlChoice, IDC_WAVE_VERTICAL)},
    {.index = WaveTransition::kAmplitude,
     .name = "amplitude",
     .meaning = "largest displacement at the start, in pixels",
     .type = kSettingReal,
     .value = 20.0,
     .minimum = 1.0,
     .maximum = 10000.0,
     .continuous = 1,
     .unit = "px",
     .shownDecimals = 2,
     .control = WithLabel(WithRange(Slider(IDC_WAVE_AMPLITUDE, 1000), 1, 10000, 2000),
                          IDC_WAVE_AMPLITUDE_LABEL, 1, 2, kNumberPercent, 0.01)},
    {.index = WaveTransition::kMovement,
     .name = "movement",
     .meaning = "how far the waves travel",
     .type = kSettingInteger,
     .value = 15,
     .minimum = -100,
     .maximum = 100,
     .continuous = 1,
     .flags = kRowStoredByControl,
     .unit = "%",
     .control =
         WithLabel(Slider(IDC_WAVE_MOVEMENT, 10), IDC_WAVE_MOVEMENT_LABEL, 0, 0, kNumberPercent)},
};

// Value 0 selects the horizontal button and is the initial state, as in the row's default.
constexpr RadioPair kRadios[] = {
    {WaveTransition::kVertical, IDC_WAVE_HORIZONTAL, IDC_WAVE_VERTICAL, 0}};

// The amplitude slider stores its value / 100 as a real record.
class WavePage : public TransitionPage {
 public:
  WavePage(const PageRequest& request) : TransitionPage(request, kRadios) {}

 protected:
  // The base stores the fields, the movement slider and the radios; the amplitude is written here
  // because its record holds the slider value divided by 100. A slider at 2000 stores 20.0.
  HRESULT StoreControls(SettingValue* values) override {
    HRESULT hr = TransitionPage::StoreControls(values);
    if (SliderControl* slider = Slider(IDC_WAVE_AMPLITUDE);
        slider && InRange(WaveTransition::kAmplitude)) {
      HWND window = slider->window();
      // 1.0 and 10000.0 are slider units, copied into the record as its bounds although the value
      // beside them is in pixels.
      SetRealSetting(values[WaveTransition::kAmplitude], slider->GetSliderValue() * 0.01, 1.0,
                     10000.0, 1, !window || IsWindowEnabled(window));
    }
    return hr;
  }
  // The reverse of StoreControls: a record of 20.0 puts the slider at 2000. An integer record is
  // accepted too, and a record of another type leaves the slider as it was.
  HRESULT LoadControls(const SettingValue* values) override {
    HRESULT hr = TransitionPage::LoadControls(values);
    const SettingValue& amplitude = values[WaveTransition::kAmplitude];
    SliderControl* slider = Slider(IDC_WAVE_AMPLITUDE);
    if (slider && InRange(WaveTransition::kAmplitude) &&
        (amplitude.type == kSettingReal || amplitude.type == kSettingInteger)) {
      const double value =
          amplitude.type == kSettingReal ? amplitude.real.value : amplitude.integer.value;
      // The saturating conversion keeps a very large or NaN record from overflowing the slider's
      // integer.
      slider->SetSliderValue(TruncSaturated(value * 100.0), TRUE, FALSE);
      EnableFromRecord(slider->window(), amplitude);
    }
    return hr;
  }
};

constexpr double kTurn = 6.283;

// Scales the alpha of every pixel by a / 65535.
void ScaleAlpha(Pixel64* pixels, int32_t count, uint32_t a) {
  for (int32_t i = 0; i < count; ++i) {
    // With a at most 65535 the product is at most 65535 * 65535 = 4294836225, which still fits in
    // 32 unsigned bits; a larger a would overflow.
    pixels[i].alpha = static_cast<uint16_t>((a * pixels[i].alpha) / 65535u);
  }
}

}  // namespace

WaveTransition::WaveTransition(IUnknown* outer, const EffectDescriptor& descriptor)
    : Transition(outer, descriptor) {
  // Apply indexes kRows by the Setting values, so the row order must match the enum.
  DeclareSettings(kRows);
}

// Draws the end frame line by line over a copy of the start frame, each line shifted by a sine. As
// the progress rises the shifts shrink to 0 and the lines' alpha grows to full, so the end frame
// finishes undistorted.
HRESULT STDMETHODCALLTYPE WaveTransition::Apply(ITransitionHost* host, float progress, float,
                                                int32_t, int32_t, int32_t width, int32_t height,
                                                uint32_t startFrame, uint32_t endFrame,
                                                uint32_t destinationFrame) {
  if (!host) return E_POINTER;
  // The copy comes first because shifted lines leave gaps, and some lines are skipped; the start
  // frame shows there.
  if (HRESULT hr = host->CopyFrame(startFrame, destinationFrame); hr < 0) return hr;
  if (width <= 0 || height <= 0) return S_OK;
  // The range 0 to 1 matters below: a negative p could not be converted to the unsigned a, and one
  // above 1 would overflow ScaleAlpha.
  const float p = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  const int32_t waves = Integer(kRows[kWaves]);
  const bool vertical = Integer(kRows[kVertical]) != 0;
  // Read without the record's bounds, which are in slider units: a slider at 50 stores 0.5 pixels,
  // and the minimum of 1.0 would raise it.
  const double amplitude = RealUnclamped(kRows[kAmplitude]);
  const int32_t movement = Integer(kRows[kMovement]);

  // The largest shift falls in a straight line: an amplitude of 20 gives 20 pixels at p = 0, 10 at
  // 0.5 and 0 at 1.
  const auto A = static_cast<float>((1 - p) * amplitude);
  // The phase reached so far, in radians. A movement of 15 means 15 * 10 * 0.01 = 1.5 turns over
  // the whole transition, so 0.75 turns at p = 0.5.
  const double g = static_cast<float>(p * static_cast<float>(movement * 10 * 0.01)) * kTurn;
  // The wavelength follows the height in both orientations.
  const auto lambda = static_cast<float>(height / waves);
  // The opacity on the 16-bit alpha scale; p = 0.5 gives 32767.
  const auto a = static_cast<uint32_t>(p * 65535);

  // A line is a column when vertical and a row otherwise; the shift runs along it.
  const int32_t length = vertical ? height : width;
  const int32_t lines = vertical ? width : height;
  // One buffer of a full line serves all lines, since a shifted line is never longer.
  TrackedBuffer<Pixel64> line(static_cast<size_t>(length));
  if (!line) return E_OUTOFMEMORY;
  for (int32_t i = 0; i < lines; ++i) {
    // The sign of g differs, so a positive movement carries the waves toward higher columns when
    // vertical but toward lower rows when horizontal.
    const double wave =
        vertical ? std::sin(i * kTurn / lambda - g) : std::sin(g + i * kTurn / lambda);
    // With fewer rows than waves the wavelength is 0 and the sine undefined (NaN): the
    // line is not shifted.
    const int32_t s = TruncSaturated(A * wave);
    // A shift of the whole line or more leaves nothing of it on the frame.
    if (s >= length || s <= -length) continue;
    // The part of the line read and where it goes: shifted by s along the line.
    const int32_t from = s >= 0 ? 0 : -s;
    // With length 640, s = 15 reads from 0 and writes at 15, and s = -15 reads from 15 and writes
    // at 0; both move 625 pixels.
    const int32_t to = s >= 0 ? s : 0;
    const int32_t count = length - (s >= 0 ? s : -s);
    HRESULT hr;
    if (vertical) {
      // The rectangle is one pixel wide for a column and one high for a row, so either way it
      // holds count pixels.
      hr = host->ReadFramePixels(endFrame, i, from, i + 1, from + count, line.get());
    } else {
      hr = host->ReadFramePixels(endFrame, from, i, from + count, i + 1, line.get());
    }
    if (hr < 0) return hr;
    // Only the count pixels just read are scaled; the rest of the buffer may hold an earlier line.
    ScaleAlpha(line.get(), count, a);
    if (vertical) {
      hr = host->WriteFramePixels(destinationFrame, i, to, i + 1, to + count, line.get());
    } else {
      hr = host->WriteFramePixels(destinationFrame, to, i, to + count, i + 1, line.get());
    }
    // A failure stops here with the lines already written left in the destination.
    if (hr < 0) return hr;
  }
  return S_OK;
}

OptionPage* WaveTransition::NewOptionPage(IOptionPageSite* site) {
  // WavePage passes its radio pair to the base itself, so only the request is given here.
  return MakeTransitionPage<WavePage>(PageRequestFor(site));
}

}  // namespace kelv
