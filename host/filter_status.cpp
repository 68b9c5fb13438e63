// Status values of the file filters as the host reports them.
#include "host/filter_status.h"

#include <cstdio>

namespace kelv::host {
namespace {

struct StatusName {
  uint32_t value;
  const char* name;
};

// Matched on the exact 32-bit value. Two entries share the text "out of memory", so only the hex
// number added by FilterStatusText tells them apart.
constexpr StatusName kNames[] = {
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004004u, "cancelled"},
    {0x80004005u, "E_FAIL"},
    {0x8000FFFFu, "E_UNEXPECTED"},
    {0x80070005u, "access denied"},
    {0x8007000Eu, "out of memory"},
    {0x80070057u, "E_INVALIDARG"},
    // The framework's status values.
    {0x00020002u, "out of memory"},
    {0x00030002u, "unsupported format"},
    {0x00040002u, "general failure"},
    {0x00090002u, "short write"},
    {0x000A0002u, "invalid argument"},
    {0x00640002u, "write error"},
    {0x00650002u, "read error"},
};

}  // namespace

// The low-bit test applies to positive values: 0x00030002 & 3 is 2, a failure, while 0 passes. A
// positive HRESULT such as S_FALSE (1) counts as a failure too.
bool IsFilterFailure(HRESULT status) {
  return status < 0 || (static_cast<uint32_t>(status) & 3u) != 0;
}

// A value missing from the table still gives a usable text: 0x00000001 becomes "status
// 0x00000001".
std::string FilterStatusText(HRESULT status) {
  char hex[16];
  std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<unsigned>(status));
  for (const StatusName& entry : kNames) {
    if (entry.value == static_cast<uint32_t>(status))
      return std::string(entry.name) + " (" + hex + ")";
  }
  return std::string("status ") + hex;
}

}  // namespace kelv::host
