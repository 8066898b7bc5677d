// A plain HTTP server on 127.0.0.1 for pages that must come over the network.
#pragma once

#include <gio/gio.h>

#include <map>
#include <mutex>
#include <string>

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
  static gboolean on_run(GThreadedSocketService*, GSocketConnection*, GObject*, gpointer self);
  Route find(const std::string& path);

  GSocketService* service_ = nullptr;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
};

}  // namespace platform::testing
