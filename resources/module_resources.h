// The module's compiled resource script. kelvrc generates the definition from
// resources/kelvmain.rc at build time (resources.cmake); the module entry hands it
// to the platform with KelvRegisterModule.
//
// Every table is sorted by id, ascending, with no id twice, so lookups may search
// it by bisection. The ids themselves are named in resources/resource_ids.h.
#pragma once

#include "win32/resource_data.h"

// At global scope, as the module entry names it.
extern const kelv::res::ModuleResources kKelvMainResources;
