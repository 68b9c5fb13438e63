// The class table: one row per class of the class list, in registration and search order.
#pragma once

#include "server/class_list.h"
#include "win32/com.h"

namespace kelv {

using CreateFunction = HRESULT (*)(IUnknown* outer, void** out);

struct ClassTableEntry {
  const CLSID* clsid;
  CreateFunction create;
  const char* description;
  const char* progId;
  const char* versionIndependentProgId;
};

extern const ClassTableEntry kClassTable[kClassCount];

// The first row whose CLSID equals clsid, or null.
const ClassTableEntry* FindClass(REFCLSID clsid);

}  // namespace kelv
