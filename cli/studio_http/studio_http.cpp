// The studio's web server: the interactive host's page and its requests over HTTP, from
// the loopback address only.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cli/studio_http/studio_http.h"
#include "host/studio/access_check.h"
#include "host/studio/studio_server.h"

extern char** environ;

namespace kelv::cli::studio {
namespace {

class RequestFields final : public kelv::host::studio::Fields {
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

}  // namespace

int Serve(const ServeOptions& options, std::string& error) {
  int port = options.port;
  const bool hasPort = port != 0;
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
  if (port <= 0) {
    error = "cannot listen on 127.0.0.1" + (hasPort ? ":" + std::to_string(options.port) : "");
    return 1;
  }

  const std::string token = kelv::host::studio::NewAccessToken();
  kelv::host::studio::Studio studio(token, port, options.file);
  auto handle = [&studio](const httplib::Request& request, httplib::Response& response) {
    RequestFields fields(request);
    kelv::host::studio::Request r;
    r.method = request.method;
    r.path = request.path;
    r.host = request.get_header_value("Host");
    r.token = request.has_header("X-Studio-Token") ? request.get_header_value("X-Studio-Token")
                                                   : request.get_param_value("token");
    r.fields = &fields;
    kelv::host::studio::Reply reply = studio.Handle(r);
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
  if (options.openBrowser) OpenBrowser(url);
  server.listen_after_bind();
  // Whatever stopped the server, the signal thread is let go the same way.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return 0;
}

}  // namespace kelv::cli::studio

extern "C" __attribute__((visibility("default"))) int KelvStudioServe(
    const kelv::cli::studio::ServeOptions& options, std::string& error) {
  return kelv::cli::studio::Serve(options, error);
}
