// A plain HTTP/1.1 client on a raw socket, so tests control exactly what is sent and read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.hpp"

namespace zuvo::testing {

struct HttpAnswer {
  std::string status_line;
  std::string head;  // the header lines, each ended by CR LF
  std::string body;
  // The added CR LF makes the match end where the header ends, so "Content-Type: image/png" does
  // not match a value that goes on. Upper and lower case must agree.
  bool has(std::string_view line) const { return head.find(std::string(line) + "\r\n") != std::string::npos; }
};

class HttpClient {
 public:
  // To 127.0.0.1, or to [::1] with `ipv6`.
  explicit HttpClient(std::uint16_t port, int read_timeout_ms = 5000, bool ipv6 = false) {
    fd_.reset(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval timeout{read_timeout_ms / 1000, (read_timeout_ms % 1000) * 1000};
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (ipv6) {
      sockaddr_in6 address{};
      address.sin6_family = AF_INET6;
      address.sin6_addr = in6addr_loopback;
      address.sin6_port = htons(port);
      // A failed connect does not throw; it is only kept for `connected()`, so a test can expect a
      // refusal.
      connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = ::connect(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  bool connected() const { return connected_; }
  int fd() const { return fd_.get(); }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      // The kernel may take only part of the bytes, so the loop goes on with the rest.
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // would end the test program.
      ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // One answer; the body is read by its Content-Length unless `head_request`.
  std::optional<HttpAnswer> read(bool head_request = false) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return std::nullopt;
    }
    HttpAnswer answer;
    // `end + 2` keeps the CR LF of the last header, which `has` needs, and `end + 4` removes the
    // blank line as well. Bytes after that stay in the buffer for the body or the next answer.
    std::string head = buffer_.substr(0, end + 2);
    buffer_.erase(0, end + 4);
    auto first = head.find("\r\n");
    answer.status_line = head.substr(0, first);
    answer.head = head.substr(first + 2);
    std::size_t length = 0;
    // 16 is the length of "Content-Length: ", and the number ends at the CR. Without the header
    // the length stays 0 and the body empty.
    if (auto at = answer.head.find("Content-Length: "); at != std::string::npos) length = std::stoul(answer.head.substr(at + 16));
    // An answer to HEAD may state a length but carries no body; waiting for one would run into the
    // timeout.
    if (head_request) return answer;
    while (buffer_.size() < length) {
      if (!fill()) return std::nullopt;
    }
    answer.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    return answer;
  }

  // True when the server closed the connection (nothing more arrives).
  bool closed_by_server() {
    if (!buffer_.empty()) return false;
    char byte;
    ssize_t got = ::recv(fd_.get(), &byte, 1, 0);
    // A timeout gives -1 with another errno and so counts as still open; the call can take the
    // whole read timeout.
    return got == 0 || (got < 0 && errno == ECONNRESET);
  }

  std::optional<HttpAnswer> get(std::string_view request, bool head_request = false) {
    if (!send(request)) return std::nullopt;
    return read(head_request);
  }

 private:
  // False for a closed connection, an error and a timeout alike; `read` then gives no answer.
  bool fill() {
    char chunk[8192];
    ssize_t got = ::recv(fd_.get(), chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  platform::UniqueFd fd_;
  bool connected_ = false;
  std::string buffer_;
};

}  // namespace zuvo::testing
