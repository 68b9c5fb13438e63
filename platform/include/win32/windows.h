// The whole Win32 subset of the platform in one include, for hosts and tools.
#pragma once

#include "win32/com.h"
#include "win32/commctrl.h"
#include "win32/crt.h"
#include "win32/gdi.h"
#include "win32/gdi_text.h"
#include "win32/kernel.h"
#include "win32/registry.h"
#include "win32/resources.h"
#include "win32/types.h"
#include "win32/user.h"
