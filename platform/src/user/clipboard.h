// The process's clipboard: one plain text the edit controls copy to and paste from.
#pragma once

#include <string>

namespace kelv::user {

std::string& ClipboardText();

}  // namespace kelv::user
