// The studio's page (host/studio/web/*), compiled into the program at build time so that
// it is served without any file beside the program and without a network.
#pragma once

#include <string_view>

namespace kelv::host::studio {

struct WebAsset {
  std::string_view name;         // "index.html", "studio.js", ...
  std::string_view contentType;  // from the extension
  std::string_view bytes;
};

// The asset of that name, or null.
const WebAsset* FindWebAsset(std::string_view name);

}  // namespace kelv::host::studio
