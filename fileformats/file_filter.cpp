// Shared pieces of the file filter bases.
#include "fileformats/file_filter.h"

#include <cstring>

namespace kelv {

bool LoadTypeString(UINT id, WCHAR* field, size_t fieldChars) {
  field[0] = 0;
  char text[100];
  int length = LoadStringA(ModuleInstance(), id, text, static_cast<int>(fieldChars));
  if (length <= 0) return false;
  crt::mbstowcs(field, text, fieldChars);
  field[fieldChars - 1] = 0;
  return true;
}

HRESULT CopyCounterpart(const CLSID& counterpart, CLSID* out) {
  static constexpr CLSID kNone{};
  if (std::memcmp(&counterpart, &kNone, sizeof(CLSID)) == 0) return E_FAIL;
  if (!out) return E_POINTER;
  *out = counterpart;
  return S_OK;
}

}  // namespace kelv
