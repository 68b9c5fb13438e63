// Value labels: compare before writing.
#include "ui/value_label.h"

namespace kelv {

// Reads the label's text only when its length already matches, since a different length proves a
// change. A failed read counts as empty, so a nonempty text is then written again.
bool UpdateLabelText(HWND label, const std::string& text) {
  if (!label) return false;
  int length = GetWindowTextLengthA(label);
  if (length == static_cast<int>(text.size())) {
    std::string current(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(label, current.data(), length + 1);
    current.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    if (current == text) return false;
  }
  SetWindowTextA(label, text.c_str());
  return true;
}

}  // namespace kelv
