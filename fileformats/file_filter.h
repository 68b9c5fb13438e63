// Shared pieces of the import and export filter bases.
#pragma once

#include "server/file_records.h"
#include "server/plugin_object.h"

namespace kelv {

// Loads a string-table entry into a wide field of fieldChars characters; false when the
// id does not load.
bool LoadTypeString(UINT id, WCHAR* field, size_t fieldChars);

// Copies the counterpart CLSID; E_FAIL when it is all zeros.
HRESULT CopyCounterpart(const CLSID& counterpart, CLSID* out);

}  // namespace kelv
