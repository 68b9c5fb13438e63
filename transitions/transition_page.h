// The transition page base: an option page whose numeric fields and sliders come from
// the transition's setting rows, plus pairs of radio buttons that store a 0/1 record.
#pragma once

#include <new>
#include <span>

#include "ui/option_page.h"

namespace kelv {

// Two radio buttons standing for the values 0 and 1 of an integer record (not continuous).
struct RadioPair {
  int setting;
  int idForZero;
  int idForOne;
  int32_t initial;  // the value the page starts with
};

class TransitionPage : public OptionPage {
 public:
  TransitionPage(const PageRequest& request, std::span<const RadioPair> radios = {})
      : OptionPage(request), radios_(radios) {}

 protected:
  void InitControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  void Check(const RadioPair& pair, bool one);

  std::span<const RadioPair> radios_;
};

// Builds page class Page for a transition's request; null when memory runs out.
template <class Page = TransitionPage, class... Args>
OptionPage* MakeTransitionPage(const PageRequest& request, Args&&... args) {
  return new (std::nothrow) Page(request, std::forward<Args>(args)...);
}

// The rows wipe, slats and clock share: the sweep's angle in a field with one decimal
// (0..359.9 degrees), and the soft band's width on a slider in percent.
constexpr SettingRow SweepAngleRow(uint32_t index, const char* meaning, int32_t fieldId) {
  return {.index = index,
          .name = "angle",
          .meaning = meaning,
          .type = kSettingReal,
          .value = 0,
          .minimum = 0,
          .maximum = 359.9,
          .continuous = 1,
          .flags = kRowStoredByControl,
          .unit = "degrees",
          .shownDecimals = 1,
          .control = Field(fieldId, 1, 1, 10)};
}
constexpr SettingRow SweepFadeRow(uint32_t index, const char* meaning, int32_t sliderId,
                                  int32_t labelId) {
  return {.index = index,
          .name = "fade",
          .meaning = meaning,
          .type = kSettingInteger,
          .value = 0,
          .minimum = 0,
          .maximum = 100,
          .continuous = 1,
          .flags = kRowStoredByControl,
          .unit = "%",
          .control = WithLabel(Slider(sliderId, 10), labelId, 0, 0, kNumberPercent)};
}

}  // namespace kelv
