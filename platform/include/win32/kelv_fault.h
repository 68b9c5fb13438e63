// Fault injection, in test builds configured with KELV_FAULT_INJECTION: the Nth call of
// a kind fails as if the system had refused it, so that every failure path of a command
// can be reached in turn. The counts come from the environment at first use:
//   KELV_FAULT_ALLOC=N   the Nth allocation of the module's tracked allocator fails
//   KELV_FAULT_FILE=N    the Nth file call of the platform fails (open, read, write, seek,
//                        size, truncate, flush)
//   KELV_FAULT_REPORT=1  the process writes, when it ends, one line to standard error:
//                        "kelv-fault: alloc CALLS FAILED file CALLS FAILED"
// Counting starts at 1; without the variables nothing fails and only the counts are kept.
#pragma once

#ifdef _WIN32
#error "win32/kelv_fault.h belongs to the headless platform's test builds"
#endif

#include "win32/types.h"

#define KELV_FAULT_ALLOC 0u
#define KELV_FAULT_FILE 1u

// Counts one call of kind; TRUE when that call is the one to fail.
extern "C" WINBASEAPI BOOL KelvFaultNext(DWORD kind);
