// Shared helpers of the plug-in object.
#include "server/plugin_object.h"

namespace kelv {

bool LoadNameString(UINT id, WCHAR* field, size_t fieldChars) {
  field[0] = 0;
  if (id == 0) return true;
  char text[100];
  if (LoadStringA(ModuleInstance(), id, text, sizeof(text)) <= 0) return false;
  crt::mbstowcs(field, text, fieldChars);
  field[fieldChars - 1] = 0;
  return true;
}

}  // namespace kelv
