// kelvane studio: the interactive host, a page in the user's browser served from the
// loopback address only.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command.h"
#include "cli/studio_http/studio_http.h"
#include "host/plugin_catalog.h"

namespace kelv::cli {
namespace {

// Checks the command line, registers the plug-ins and hands over to a web server kept in a
// separate library. StudioCommand does the parsing and ServeStudio loads the library, looks up its
// one entry point and calls it with the options. The command lasts as long as that call, and its
// result becomes the exit status unless an error message was left.
constexpr const char* kUsage = "usage: kelvane studio [FILE] [--port N] [--no-browser]";
constexpr const char* kHelp =
    "usage: kelvane studio [FILE] [--port N] [--no-browser]\n"
    "\n"
    "Serves an editing page for pictures and animations at http://127.0.0.1:PORT/ and\n"
    "prints its address with the access token every request must carry. The page opens\n"
    "in the browser $BROWSER names (when it is set); FILE, when given, is opened in it.\n"
    "\n"
    "  --port N       the port (default: one the system picks)\n"
    "  --no-browser   only print the address\n"
    "\n"
    "Only this machine can reach the server, and only with the token; files are read\n"
    "and written only where the page names them. Ctrl-C stops it.\n";

// Serves the studio through its web server library, loaded here so that other commands
// do not load the HTTP library and the TLS libraries it brings.
int ServeStudio(int port, const std::string& file, bool noBrowser, std::string& error) {
  const std::string path = host::LibraryBesideProgram(studio::kLibraryName);
  // RTLD_NOW resolves every function at once, so a missing dependency shows up here and not in the
  // middle of serving; RTLD_LOCAL keeps the library's symbols from later loads.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto serve = library
                   ? reinterpret_cast<studio::ServeFunction>(dlsym(library, studio::kServeSymbol))
                   : nullptr;
  // Covers both a library that did not load and one that lacks the entry point.
  if (!serve) {
    // Read once and kept, because dlerror clears its message when called.
    const char* reason = dlerror();
    error = "cannot load the studio's web server (" + (reason ? std::string(reason) : path) + ")";
    return 1;
  }
  studio::ServeOptions options;
  options.port = port;
  options.file = file;
  options.openBrowser = !noBrowser;
  return serve(options, error);
}

int StudioCommand(Args args) {
  if (TakeFlag(args, "--help")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  std::string error, portText;
  const bool hasPort = TakeOption(args, "--port", portText, error);
  if (!error.empty()) return Fail(error);
  const bool noBrowser = TakeFlag(args, "--no-browser");
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-')
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
  }
  if (args.size() > 1) return Fail(kUsage);
  // 0 stands for no --port, which leaves the choice to the system; that is why a typed 0 is
  // refused below.
  int port = 0;
  if (hasPort) {
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    // "80x" fails because end stops at the x, and a number too big for long comes back as its
    // limit and fails the range test. Empty text needs its own test, as end then points at the
    // terminator.
    if (portText.empty() || *end != 0 || value < 1 || value > 65535) {
      return Fail("--port takes a number from 1 to 65535, not '" + portText + "'");
    }
    port = static_cast<int>(value);
  }
  const host::Status registered = host::EnsurePluginsRegistered();
  if (!registered.ok) return Fail(registered.message);

  std::string serveError;
  const int status =
      ServeStudio(port, args.empty() ? std::string() : args[0], noBrowser, serveError);
  // A message takes precedence over the status, so a failed load is printed and not just returned
  // as 1.
  if (!serveError.empty()) return Fail(serveError);
  return status;
}

// Constructed at program start, which makes the command known by its name.
const CommandRegistration kStudio({"studio", "studio [FILE] [--port N] [--no-browser]",
                                   "edit pictures and animations with every plug-in in a "
                                   "page in the browser",
                                   90, StudioCommand});

}  // namespace
}  // namespace kelv::cli
