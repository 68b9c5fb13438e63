// Windows, dialogs and controls (headless). Filled in with the window system.
#pragma once

#include "win32/types.h"
