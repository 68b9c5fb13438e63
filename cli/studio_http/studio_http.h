// The studio's web server, a library of its own (libkelvstudio.so) that `kelvane studio`
// loads when it runs.
#pragma once

#include <string>

namespace kelv::cli::studio {

struct ServeOptions {
  int port = 0;      // 0: one the system picks
  std::string file;  // opened in the page when not empty
  bool openBrowser = true;
};

// Serves until SIGINT or SIGTERM; the exit status, with a reason in error on failure.
int Serve(const ServeOptions& options, std::string& error);

// The library's one exported function, by this name (Serve).
using ServeFunction = int (*)(const ServeOptions& options, std::string& error);
constexpr const char kServeSymbol[] = "KelvStudioServe";
constexpr const char kLibraryName[] = "libkelvstudio.so.1";

}  // namespace kelv::cli::studio
