// The class table, built from the class list.
#include "server/class_table.h"

#include <cstring>

#include "server/class_list.h"
#include "server/interface_ids.h"

namespace kelv {
namespace {

// Expands the class list twice, first into one CLSID constant per class and then into table rows
// pointing at those constants, which FindClass searches from the top.
#define KELV_CLSID(xx, word, prefix) constexpr CLSID kClsid##word = PluginClsid(xx);
KELV_CLASS_LIST(KELV_CLSID)
#undef KELV_CLSID

}  // namespace

#define KELV_ROW(xx, word, prefix)                                                         \
  {&kClsid##word, &Create##word, prefix " for TALIX Kelvane V1.00", "TALIX." #word "1.00", \
   "TALIX." #word},
const ClassTableEntry kClassTable[kClassCount] = {KELV_CLASS_LIST(KELV_ROW)};
#undef KELV_ROW

const ClassTableEntry* FindClass(REFCLSID clsid) {
  for (uint32_t row = 0; row < kClassCount; ++row) {
    // Compares all 16 bytes, so a hit needs the whole CLSID and not just a matching class byte.
    if (std::memcmp(kClassTable[row].clsid, &clsid, sizeof(CLSID)) == 0) return &kClassTable[row];
  }
  return nullptr;
}

}  // namespace kelv
