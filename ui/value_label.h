// Value labels: static texts on a page that show a number.
#pragma once

#include <string>

#include "win32/user.h"

namespace kelv {

// Writes text into label only when it differs from the text the label shows, so that a
// label whose value stays the same is not repainted. True when it wrote.
bool UpdateLabelText(HWND label, const std::string& text);

}  // namespace kelv
