// The two ends of a loopback round trip in benches: a client request, and the reference server
// that the program's own servers are measured against.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "common/boost.hpp"
#include "runtime/loopback_http.hpp"

namespace zuvo::bench {

// One request as a loopback client makes it: connect, send, read the answer until the server
// closes. True when the answer is "200 OK" and ends with `body_end`.
inline bool loopback_call(std::uint16_t port, const std::string& request, std::string_view body_end) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[1024];
  while (ok) {
    auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ok && answer.starts_with("HTTP/1.1 200 OK") && answer.ends_with(body_end);
}

// The same loopback helpers with nothing else: a thread per connection, no checks, a fixed answer
// (none: an empty 200).
class BareServer {
 public:
  explicit BareServer(std::optional<std::string> answer)
      : answer_(std::move(answer)), acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    thread_ = std::thread([this] {
      while (true) {
        boost::asio::ip::tcp::socket socket(io_);
        boost::system::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        std::thread([socket = std::move(socket), answer = answer_]() mutable {
          if (!loopback::http_read_request(socket)) return;
          loopback::http_respond(socket, "200 OK", answer ? std::optional<std::string_view>(*answer) : std::nullopt);
        }).detach();
      }
    });
  }
  ~BareServer() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  BareServer(const BareServer&) = delete;
  BareServer& operator=(const BareServer&) = delete;
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  std::optional<std::string> answer_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

}  // namespace zuvo::bench
