// NumberEdit: the framework's numeric field, an edit control with an up-down control (or,
// with option bit 0, a right-aligned text that only shows the value) in a window of the
// class "Talix.NoRedrawVH" that takes the place of a placeholder control on a page.
#pragma once

#include <cstdint>

#include "ui/framework_window.h"
#include "ui/number_format.h"

namespace kelv {

// WM_NOTIFY code a field sends its page after its value changed through the user.
constexpr UINT kNumberChanged = static_cast<UINT>(-1);

// Option bit 0: show the value only, no edit and no arrows.
constexpr uint32_t kNumberDisplayOnly = 0x1;

class NumberEdit : public FrameworkWindow {
 public:
  NumberEdit(double minimum, double maximum, double value, const NumberFormat& format, double step,
             double pageStep, uint32_t options);
  ~NumberEdit() override;

  // Creates the field's window over the placeholder: same rectangle, just after it in
  // the z-order, with its control id; the placeholder is destroyed. style is the edit
  // control's window style. False when the placeholder or the window is missing.
  bool AttachNumberEdit(HWND page, int placeholderId, DWORD style);

  // Stores value, clamped to [minimum, maximum] unless exact, and shows it.
  void SetNumber(double value, BOOL exact);
  double GetNumber() const { return value_; }

  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  int id() const { return id_; }
  HWND edit() const { return edit_; }
  HWND updown() const { return updown_; }

 protected:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnWindowGone() override;

 private:
  double Clamp(double value) const;
  void Show();
  void Layout(int width, int height);
  void OnEditCommand(UINT code);
  void OnDeltaPos(int delta);
  void NotifyPage();

  double minimum_;
  double maximum_;
  double value_;
  NumberFormat format_;
  double step_;
  double pageStep_;
  uint32_t options_;
  DWORD style_ = 0;
  int id_ = 0;
  HWND edit_ = nullptr;  // the edit, or the display-only text
  HWND updown_ = nullptr;
  bool edited_ = false;   // the user typed since the value was last shown
  bool showing_ = false;  // our own text change, not the user's
};

}  // namespace kelv
