// The studio's server side, apart from the HTTP library: the access checks, the page's
// files, the plug-in palette and the sessions (one document per page), each request
// answered on the window thread. The HTTP front (kelvane studio) hands every request
// here and sends back the reply.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_catalog.h"
#include "host/studio/studio_session.h"
#include "host/studio/window_thread.h"

namespace kelv::host::studio {

struct Request {
  std::string method;  // GET, POST, ...
  std::string path;    // "/api/document"
  std::string host;    // the Host header
  std::string token;   // from the X-Studio-Token header or the token field
  const Fields* fields = nullptr;
};

class Studio {
 public:
  // startFile: opened in every new page's session (empty for none).
  Studio(std::string token, int port, std::string startFile);
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  Reply Handle(const Request& request);

  // The most sessions kept at once; a new page beyond them ends the one used least
  // recently.
  static constexpr size_t kMaxSessions = 8;

 private:
  Reply Route(const Request& request);
  Reply SessionRoute(Session& session, const Request& request);
  Reply NewSession();
  Reply Palette();
  Reply PluginBitmap(const Fields& fields);
  void LoadPlugins();

  std::string token_;
  int port_;
  std::string startFile_;
  std::vector<PluginDescription> plugins_;
  bool pluginsLoaded_ = false;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::map<std::string, uint64_t> lastUse_;
  uint64_t clock_ = 0;
  // Last: it goes first, finishing its work while the sessions still exist.
  std::unique_ptr<WindowThread> thread_;
};

}  // namespace kelv::host::studio
