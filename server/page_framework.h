// The start and stop of the framework pieces the option pages need: its window
// classes and its registered message. The page machinery fills these in.
#pragma once

#include "win32/types.h"

namespace kelv {

// Registers the framework's window message and window classes; false at the first
// failure.
bool StartPageFramework(HINSTANCE instance);
// Unregisters the window classes.
void StopPageFramework(HINSTANCE instance);

}  // namespace kelv
