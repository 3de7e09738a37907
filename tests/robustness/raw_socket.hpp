// A plain blocking TCP client to 127.0.0.1 for the fuzzer: writes bytes as given, half-closes, and
// reads with a time limit. Closed on destruction.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.hpp"

namespace zuvo::testing {

class RawSocket {
 public:
  explicit RawSocket(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_.get() >= 0 && ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    int one = 1;
    if (connected_) ::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  bool connected() const { return connected_; }

  // False once the peer is gone (a reset or a closed socket).
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      pollfd ready{fd_.get(), POLLOUT, 0};
      if (::poll(&ready, 1, 2000) <= 0) return false;
      auto sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  void shutdown_write() { ::shutdown(fd_.get(), SHUT_WR); }

  // Everything that arrives until the peer closes, `limit` passes or `max_bytes` came.
  std::string read_all(std::chrono::milliseconds limit, std::size_t max_bytes = 1 << 20) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[16384];
    while (out.size() < max_bytes) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{fd_.get(), POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      auto got = ::recv(fd_.get(), buffer, sizeof buffer, 0);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  platform::UniqueFd fd_;
  bool connected_ = false;
};

}  // namespace zuvo::testing
