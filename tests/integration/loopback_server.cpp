/*
 * Serves fixed HTML pages over HTTP/1.1 on an IPv4 loopback port that the kernel picks, for tests
 * that need pages loaded from the network. The constructor binds the listener, records the port
 * and starts a threaded socket service whose "run" handler answers each connection on a worker
 * thread. Routes live in a mutex-guarded map held through a shared_ptr, so route() on the test
 * thread and on_run() on the workers see the same table. on_run reads the request line, skips the
 * headers, looks up the path, waits the route's delay, and then writes one 200 response and closes
 * the connection.
 */
#include "tests/integration/loopback_server.h"

#include <gtest/gtest.h>

#include "platform/runtime/destroy_notify.h"

namespace platform::testing {

LoopbackServer::LoopbackServer() {
  // The threaded service runs at most 4 connections at a time, each on its own worker thread.
  service_ = GObjectPtr<GSocketService>::adopt(g_threaded_socket_service_new(4));
  g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, 0);
  g_autoptr(GSocketAddress) bound = nullptr;
  g_autoptr(GError) error = nullptr;
  // Port 0 asks the kernel for a free port. The address it actually bound comes back in `bound`.
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address,
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound,
                                     &error)) {
    // On failure port_ stays 0, the handler is never connected and the service never starts, so
    // url() then names port 0.
    ADD_FAILURE() << "loopback server: " << error->message;
    return;
  }
  // This port is what url() builds addresses from. Tests learn it only after construction.
  port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  // The workers hold the service, so the routes live as long as the last of them.
  g_signal_connect_data(service_.get(), "run", G_CALLBACK(on_run),
                        new std::shared_ptr<Routes>(routes_),
                        delete_on_destroy<std::shared_ptr<Routes>>, GConnectFlags{});
  // Routes added after this point still apply, because each request looks up the shared table when
  // it arrives.
  g_socket_service_start(service_.get());
}

LoopbackServer::~LoopbackServer() {
  // Stopping first keeps new connections from being dispatched while the listening sockets are
  // closed.
  g_socket_service_stop(service_.get());
  g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
}

void LoopbackServer::route(const std::string& path, Route route) {
  // Taken against the worker threads, which read by_path in Routes::find at the same time.
  std::lock_guard lock(routes_->mutex);
  routes_->by_path[path] = std::move(route);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Returns a copy under the lock, so a worker never holds a reference into the map while route()
// rewrites it. An unknown path still gets a page, a "missing" title with no delay, and on_run
// sends it with status 200.
LoopbackServer::Route LoopbackServer::Routes::find(const std::string& path) {
  std::lock_guard lock(mutex);
  auto it = by_path.find(path);
  return it == by_path.end() ? Route{"<!doctype html><title>missing</title>", 0} : it->second;
}

gboolean LoopbackServer::on_run(GThreadedSocketService*, GSocketConnection* connection, GObject*,
                                gpointer data) {
  // data is the heap shared_ptr passed in the constructor, so the Routes stay alive as long as
  // this connection is handled.
  Routes& routes = **static_cast<std::shared_ptr<Routes>*>(data);
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  g_autoptr(GDataInputStream) lines = g_data_input_stream_new(in);
  // ANY accepts both "\r\n" and bare "\n" line endings from clients.
  g_data_input_stream_set_newline_type(lines, G_DATA_STREAM_NEWLINE_TYPE_ANY);
  g_autofree char* request_line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
  // A connection that closes before sending a line gets no response. Returning TRUE marks the
  // connection as handled.
  if (request_line == nullptr) return TRUE;
  // Reads and discards headers up to the blank line that ends them, or up to end of stream. The
  // request body is never read.
  while (true) {
    g_autofree char* header = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    if (header == nullptr || header[0] == '\0') break;
  }
  std::string line(request_line);
  size_t first = line.find(' ');
  size_t second = line.find(' ', first + 1);
  // Takes the text between the first two spaces. Example: "GET /a?x=1 HTTP/1.1" gives first=3 and
  // second=10, so the path is substr(4, 6) = "/a?x=1", query included. A line with no space maps
  // to "/".
  std::string path = first == std::string::npos ? "/" : line.substr(first + 1, second - first - 1);
  Route route = routes.find(path);
  // delay_ms is in milliseconds and g_usleep takes microseconds. A route with 800 waits 800000 µs
  // on this worker only.
  if (route.delay_ms > 0) g_usleep(route.delay_ms * 1000);
  std::string response =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
      "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
      std::to_string(route.html.size()) + "\r\n\r\n" + route.html;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
  // Write and close errors are ignored. The handler returns TRUE either way.
  g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
  return TRUE;
}

}  // namespace platform::testing
