#include "media/webview_server.hpp"

#include <memory>

#include "media/webview_connection.hpp"
#include "runtime/loopback_http.hpp"

namespace zuvo::media {

namespace {

// As much as a connection reads for one request head.
constexpr std::size_t kHeadBytes = 32 * 1024;
// Out of descriptors or memory: a short pause instead of spinning on the same failure.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(10);

// A connection proves itself by sending a whole request head in time; until then it may be closed
// to make room.
void serve(const WebviewServer& server, loopback::LoopbackConnection& connection) {
  const int socket = connection.socket.native_handle();
  if (!loopback::wait_for_request_head(socket, kHeadBytes, server.options.first_request_timeout) ||
      !connection.ticket.pass()) {
    return;
  }
  boost::system::error_code ec;
  const auto port = connection.socket.local_endpoint(ec).port();
  if (!ec) media_server_conn(server, socket, port);
}

}  // namespace

std::expected<std::unique_ptr<loopback::LoopbackListener>, std::string> webview_http_start(
    RequestHandler handler, bool cross_origin, WebviewServerOptions options) {
  auto server = std::make_shared<WebviewServer>();
  server->handler = std::move(handler);
  server->cross_origin = cross_origin;
  server->options = options;
  auto listener = loopback::LoopbackListener::start(
      {.gate = {options.max_connections, options.max_waiting, options.max_waiting},
       .gate_patience = loopback::kOwnAcceptGatePatience,
       .accept_thread_name = "webview-http",
       .connection_thread_name = "webview-http-c",
       .also_ipv6 = true,
       .accept_retry_pause = kAcceptRetryPause},
      [server](loopback::LoopbackConnection& connection) { serve(*server, connection); });
  if (!listener) return std::unexpected(listener.error());
  return listener;
}

}  // namespace zuvo::media
