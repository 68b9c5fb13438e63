// The Win32 API in one include. Built for Windows, these are the system's own headers,
// which each of our win32/ headers then stands for, plus the few helpers of ours that
// module code uses (HandleFromULong here, a handful in com.h and crt.h); anywhere else,
// the platform's declarations of the subset it provides, for hosts, tools and the module.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <olectl.h>
#include <richedit.h>

#include <cstddef>
#include <cstdint>

// Our way back from a 32-bit handle field: the SDK's ULongToHandle is a macro giving a
// plain HANDLE.
template <class H = HANDLE>
inline H HandleFromULong(ULONG v) {
  return reinterpret_cast<H>(static_cast<ULONG_PTR>(v));
}
#else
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
#endif
