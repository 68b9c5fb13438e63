// Where the platform's loaded objects lie.
#pragma once

#include <string>

namespace kelv::core {

// The real path of the object (program or library) that contains address ("" when none
// does).
std::string PathOfAddress(const void* address);

}  // namespace kelv::core
