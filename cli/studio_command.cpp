// kelvane studio: the interactive host, a page in the user's browser served from the
// loopback address only.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cli/command.h"
#include "host/plugin_catalog.h"
#include "host/studio/access_check.h"
#include "host/studio/studio_server.h"

extern char** environ;

namespace kelv::cli {
namespace {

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

class RequestFields final : public host::studio::Fields {
 public:
  explicit RequestFields(const httplib::Request& request) : request_(request) {}
  bool Has(const std::string& name) const override { return request_.has_param(name.c_str()); }
  std::string Get(const std::string& name) const override {
    return request_.get_param_value(name.c_str());
  }

 private:
  const httplib::Request& request_;
};

// Starts $BROWSER with the address, without waiting for it.
void OpenBrowser(const std::string& url) {
  const char* browser = std::getenv("BROWSER");
  if (!browser || !*browser) return;
  const std::string program = browser;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "kelvane: cannot start the browser '%s'\n", program.c_str());
    return;
  }
  // The browser may live on after the server; whenever it ends, it is reaped.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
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
  int port = 0;
  if (hasPort) {
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (portText.empty() || *end != 0 || value < 1 || value > 65535) {
      return Fail("--port takes a number from 1 to 65535, not '" + portText + "'");
    }
    port = static_cast<int>(value);
  }
  const host::Status registered = host::EnsurePluginsRegistered();
  if (!registered.ok) return Fail(registered.message);

  // Ctrl-C and SIGTERM are taken by a thread of their own, which stops the server; the
  // server's threads inherit the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A page that goes away mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.set_payload_max_length(1 << 20);
  // The library's default also shares the port with any other server of this user
  // (SO_REUSEPORT), which would split the page's requests between two studios.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) return Fail("cannot listen on 127.0.0.1" + (hasPort ? ":" + portText : ""));

  const std::string token = host::studio::NewAccessToken();
  host::studio::Studio studio(token, port, args.empty() ? std::string() : args[0]);
  auto handle = [&studio](const httplib::Request& request, httplib::Response& response) {
    RequestFields fields(request);
    host::studio::Request r;
    r.method = request.method;
    r.path = request.path;
    r.host = request.get_header_value("Host");
    r.token = request.has_header("X-Studio-Token") ? request.get_header_value("X-Studio-Token")
                                                   : request.get_param_value("token");
    r.fields = &fields;
    host::studio::Reply reply = studio.Handle(r);
    response.status = reply.status;
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(reply.body, reply.contentType.c_str());
  };
  server.Get(".*", handle);
  server.Post(".*", handle);
  server.Put(".*", handle);
  server.Delete(".*", handle);

  std::thread stopper([&server, stopSignals] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
  std::printf("kelvane studio: %s\n", url.c_str());
  std::fflush(stdout);
  if (!noBrowser) OpenBrowser(url);
  server.listen_after_bind();
  // Whatever stopped the server, the signal thread is let go the same way.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}

const CommandRegistration kStudio({"studio", "studio [FILE] [--port N] [--no-browser]",
                                   "edit pictures and animations with every plug-in in a "
                                   "page in the browser",
                                   90, StudioCommand});

}  // namespace
}  // namespace kelv::cli
