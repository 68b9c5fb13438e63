// What the pieces of a studio session share (host/studio/studio_session*.cpp).
#pragma once

#include <string>

#include "server/records.h"
#include "win32/types.h"

namespace kelv::host::studio {

// An HRESULT as 0x%08X, for messages.
std::string HexOf(HRESULT hr);
// A colour as #rrggbbaa, as the page's colour fields take it.
std::string ColourText(const Pixel64& p);

}  // namespace kelv::host::studio
