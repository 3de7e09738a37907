#include "media/webview_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "media/webview_connection.hpp"
#include "platform/unique_fd.hpp"
#include "runtime/connection_gate.hpp"
#include "runtime/loopback_http.hpp"

namespace zuvo::media {

namespace {

using loopback::ConnectionGate;

// As much as a connection reads for one request head.
constexpr std::size_t kHeadBytes = 32 * 1024;
constexpr auto kGatePatience = std::chrono::milliseconds(1000);

// What the accepting threads (IPv4 and IPv6) share.
struct Accepting {
  explicit Accepting(std::shared_ptr<WebviewServer> s)
      : server(std::move(s)),
        gate({server->options.max_connections, server->options.max_waiting, server->options.max_waiting}) {}
  std::shared_ptr<WebviewServer> server;
  ConnectionGate gate;
};

std::error_code last_error() { return {errno, std::generic_category()}; }

// A connection proves itself by sending a whole request head in time; until then it may be closed
// to make room, and its place is given back before its descriptor is closed.
void serve(const Accepting& accepting, int socket, ConnectionGate::Ticket ticket) {
  const auto& options = accepting.server->options;
  if (!loopback::wait_for_request_head(socket, kHeadBytes, options.first_request_timeout) || !ticket.pass()) {
    { auto released = std::move(ticket); }
    ::close(socket);
    return;
  }
  media_server_conn(*accepting.server, socket);
}

std::expected<platform::UniqueFd, std::error_code> listen_on(bool ipv6, std::uint16_t port) {
  platform::UniqueFd fd(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(last_error());
  int rc;
  if (ipv6) {
    int only = 1;
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  if (rc != 0 || ::listen(fd.get(), SOMAXCONN) != 0) return std::unexpected(last_error());
  return fd;
}

void webview_http_accept(const std::shared_ptr<Accepting>& accepting, int listener) {
  while (true) {
    int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      // Out of descriptors or memory: pause instead of spinning on the same failure.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Shutting the socket down wakes its thread at once, wherever it waits.
    auto ticket = accepting->gate.enter([socket] { ::shutdown(socket, SHUT_RDWR); }, kGatePatience);
    if (!ticket) {
      ::close(socket);
      continue;
    }
    try {
      std::thread([accepting, socket, ticket = std::move(*ticket)]() mutable {
        ::pthread_setname_np(::pthread_self(), "webview-http-c");
        serve(*accepting, socket, std::move(ticket));
      }).detach();
    } catch (const std::system_error&) {
      ::close(socket);  // the ticket went with the thread's state
    }
  }
}

bool start_accepting(const std::shared_ptr<Accepting>& accepting, platform::UniqueFd listener) {
  try {
    std::thread([accepting, fd = listener.get()] {
      ::pthread_setname_np(::pthread_self(), "webview-http");
      webview_http_accept(accepting, fd);
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  // The listener lives as long as the process: the server has no stop.
  listener.release();
  return true;
}

}  // namespace

std::expected<std::uint16_t, std::error_code> webview_http_start(RequestHandler handler, bool cross_origin,
                                                                 WebviewServerOptions options) {
  auto listener = listen_on(false, 0);
  if (!listener) return std::unexpected(listener.error());
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    return std::unexpected(last_error());
  }
  auto server = std::make_shared<WebviewServer>();
  server->handler = std::move(handler);
  server->cross_origin = cross_origin;
  server->port = ntohs(bound.sin_port);
  server->options = options;
  auto accepting = std::make_shared<Accepting>(server);
  if (!start_accepting(accepting, std::move(*listener))) return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
  if (auto v6 = listen_on(true, server->port)) start_accepting(accepting, std::move(*v6));
  return server->port;
}

}  // namespace zuvo::media
