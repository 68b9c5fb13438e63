// The no-settings page: control 1215 follows the page's client area.
#include "ui/no_settings_page.h"

#include "resources/resource_ids.h"

namespace kelv {

INT_PTR NoSettingsPage::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    if (HWND text = GetDlgItem(window, IDC_NO_SETTINGS_TEXT)) {
      // Moved without a redraw and then repainted as a whole, so the centred text never
      // shows at its old place.
      SetWindowPos(text, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                   SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      InvalidateRect(text, nullptr, TRUE);
    }
  }
  return OptionPage::HandleMessage(window, message, wParam, lParam);
}

}  // namespace kelv
