// A plain HTTP server on 127.0.0.1 for pages that must come over the network.
#pragma once

#include <gio/gio.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/gobject_ptr.h"

namespace platform::testing {

class LoopbackServer {
 public:
  struct Route {
    std::string html;
    unsigned delay_ms = 0;  // before the response is written
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void route(const std::string& path, Route route);
  // "http://127.0.0.1:<port>" + path
  std::string url(const std::string& path) const;

 private:
  // Shared with the service's worker threads, which may outlive this object.
  struct Routes {
    std::mutex mutex;
    std::map<std::string, Route> by_path;
    Route find(const std::string& path);
  };
  static gboolean on_run(GThreadedSocketService*, GSocketConnection*, GObject*, gpointer routes);

  GObjectPtr<GSocketService> service_;
  uint16_t port_ = 0;
  std::shared_ptr<Routes> routes_ = std::make_shared<Routes>();
};

}  // namespace platform::testing
