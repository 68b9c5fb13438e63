// The headless platform's process-wide choice of video compressor: a host that takes the
// choice from its own command line sets it here instead of in the user's registry.
#pragma once

#ifdef _WIN32
#error "win32/kelv_video.h belongs to the headless platform; the module must not use it"
#endif

#include "win32/types.h"

// Makes AVISaveOptions choose handler (mmioFOURCC('D','I','B',' ') or
// mmioFOURCC('M','J','P','G'); 0 keeps the registry's choice) and quality (0..10000;
// 0xFFFFFFFF keeps the registry's, else the compressor's default) for the rest of this
// process. FALSE, and nothing changes, for a handler or quality it cannot use.
extern "C" WINBASEAPI BOOL KelvSetVideoCompression(DWORD handler, DWORD quality);
