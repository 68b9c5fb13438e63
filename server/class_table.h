// The class table: the 58 creatable plug-in classes, in registration and search order.
#pragma once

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

extern const ClassTableEntry kClassTable[];
extern const uint32_t kClassCount;

// The first row whose CLSID equals clsid, or null.
const ClassTableEntry* FindClass(REFCLSID clsid);

}  // namespace kelv
