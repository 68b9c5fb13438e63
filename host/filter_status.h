// How the host reads the status a file filter returns: HRESULTs, and the framework's
// status values that some filters pass through unchanged.
#pragma once

#include <string>

#include "win32/types.h"

namespace kelv::host {

// True for a failure: a negative HRESULT, or a framework status value (its two low bits
// are not both 0, e.g. 0x00030002 unsupported format). Framework failures are positive,
// so a plain FAILED() test would take them for success.
bool IsFilterFailure(HRESULT status);

// A short text for a status: "E_FAIL (0x80004005)", "unsupported format (0x00030002)".
std::string FilterStatusText(HRESULT status);

}  // namespace kelv::host
