// The process's clipboard text.
#include "user/clipboard.h"

namespace kelv::user {

std::string& ClipboardText() {
  // Never destroyed: controls may still paste while the process exits.
  static std::string& text = *new std::string;
  return text;
}

}  // namespace kelv::user
