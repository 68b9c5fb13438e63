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

}  // namespace kelv
