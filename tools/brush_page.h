// The brushes' page: dialog 112 (rotation, hardness) holding dialog 111 (sizes and their
// lock, opacity, density, step) in place of its placeholder button. The inner page tells
// the outer one of its changes; the outer one tells the change sink (the site).
#pragma once

#include "ui/option_page.h"

namespace kelv {

// Dialog 111.
class BrushShapePage final : public OptionPage {
 public:
  explicit BrushShapePage(const PageRequest& request);

  HRESULT LoadSettings(const SettingValue* values) override;

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void InitControls() override;
  void OnControlChanged(int id) override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  // Height follows the width and is disabled while the sizes are locked.
  void ApplyLock();
  // WM_NOTIFY, code -1, to the outer page.
  void NotifyParent();
};

// Dialog 112.
class BrushPage final : public OptionPage {
 public:
  explicit BrushPage(const PageRequest& request);
  ~BrushPage() override;

 protected:
  INT_PTR HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void AttachHostControls() override;
  HRESULT StoreControls(SettingValue* values) override;
  HRESULT LoadControls(const SettingValue* values) override;

 private:
  PageRequest innerRequest_;
  BrushShapePage* inner_ = nullptr;
};

// Slider positions of the brush's fractions (opacity, density, hardness) and back.
int32_t FractionToSlider(double value);

}  // namespace kelv
