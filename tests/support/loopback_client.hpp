// A raw TCP client of the loopback servers, for requests no HTTP library would send.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.hpp"

namespace zuvo::testing {

inline platform::UniqueFd loopback_connect(std::uint16_t port, std::chrono::seconds read_limit = std::chrono::seconds(15)) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  timeval tv{.tv_sec = static_cast<time_t>(read_limit.count()), .tv_usec = 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

inline void loopback_send(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Everything the server sends until it closes (or the read limit passes).
inline std::string loopback_read_all(int fd) {
  std::string answer;
  char buffer[4096];
  while (true) {
    auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
}

inline std::string loopback_round_trip(std::uint16_t port, std::string_view request) {
  auto fd = loopback_connect(port);
  loopback_send(fd.get(), request);
  ::shutdown(fd.get(), SHUT_WR);
  return loopback_read_all(fd.get());
}

inline std::string status_line(std::string_view answer) { return std::string(answer.substr(0, answer.find("\r\n"))); }

}  // namespace zuvo::testing
