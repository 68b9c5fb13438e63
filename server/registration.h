// Registry entries of the classes: the COM class keys, the ProgID keys and the plug-in
// list under SOFTWARE\TALIX\Movra20\Plugins.
#pragma once

#include "server/class_table.h"

namespace kelv {

void RegisterClassRow(const ClassTableEntry& row, const char* modulePath);
void UnregisterClassRow(const ClassTableEntry& row);

}  // namespace kelv
