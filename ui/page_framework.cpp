// Framework start and stop for the option pages.
#include "server/page_framework.h"

namespace kelv {

bool StartPageFramework(HINSTANCE instance) { return true; }

void StopPageFramework(HINSTANCE instance) {}

}  // namespace kelv
