/*
 * Carries single HTTP exchanges over loopback sockets: it opens the listener, reads one request,
 * writes one answer and picks values out of headers. http_read_request and http_respond go through
 * DeadlineStream, which polls before each operation so that a silent peer cannot hold the thread
 * past the deadline. A parsed request becomes head_lines with the request line first, and
 * http_header_value relies on that order. wait_for_request_head works on a bare descriptor and
 * only peeks, so the bytes remain for whoever reads next.
 */
#include "runtime/loopback_http.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "common/text.hpp"

namespace zuvo::loopback {

std::expected<std::uint16_t, std::string> listen_on_loopback(tcp::acceptor& acceptor) {
  boost::system::error_code ec;
  // Port 0 lets the system pick a free port, which is read back once the socket is bound. Each
  // step runs only while ec is clear, so the message returned is that of the first failure.
  tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), 0);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(boost::asio::socket_base::max_listen_connections, ec);
  std::uint16_t port = 0;
  if (!ec) port = acceptor.local_endpoint(ec).port();
  if (ec) return std::unexpected(ec.message());
  return port;
}

namespace http = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kWriteLimit = std::chrono::milliseconds(2000);
constexpr auto kDrainIdle = std::chrono::milliseconds(500);
// The whole drain: a client that trickles a byte just inside every idle wait cannot hold the thread.
constexpr auto kDrainLimit = std::chrono::milliseconds(2000);
constexpr std::size_t kDrainMax = 1024 * 1024;

// A blocking socket whose every read and write must be done by a deadline: each operation first
// waits for readiness with poll() for the time that is left. Meets Beast's synchronous stream needs.
class DeadlineStream {
 public:
  DeadlineStream(tcp::socket& socket, Clock::time_point deadline) : socket_(socket), deadline_(deadline) {}

  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }

  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers, error_code& ec) {
    return wait_until_ready(POLLIN, ec) ? socket_.read_some(buffers, ec) : 0;
  }
  template <typename Buffers>
  std::size_t read_some(const Buffers& buffers) {
    return or_throw([&](error_code& ec) { return read_some(buffers, ec); });
  }
  template <typename Buffers>
  std::size_t write_some(const Buffers& buffers, error_code& ec) {
    return wait_until_ready(POLLOUT, ec) ? socket_.write_some(buffers, ec) : 0;
  }
  template <typename Buffers>
  std::size_t write_some(const Buffers& buffers) {
    return or_throw([&](error_code& ec) { return write_some(buffers, ec); });
  }

 private:
  // Beast's stream concept also wants the throwing forms.
  template <typename Operation>
  static std::size_t or_throw(Operation operation) {
    error_code ec;
    auto moved = operation(ec);
    if (ec) throw boost::system::system_error(ec);
    return moved;
  }

  // Returns true as soon as poll reports anything, even a hang-up or socket error, which the read
  // or write that follows then puts into ec. An interrupted or expired poll goes round again with
  // the remaining time worked out afresh. Less than a whole millisecond left rounds down to 0 and
  // counts as timed out.
  bool wait_until_ready(short events, error_code& ec) {
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) {
        ec = boost::asio::error::timed_out;
        return false;
      }
      pollfd fd{socket_.native_handle(), events, 0};
      int ready = ::poll(&fd, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) {
        ec = error_code(errno, boost::system::system_category());
        return false;
      }
    }
  }

  tcp::socket& socket_;
  Clock::time_point deadline_;
};

}  // namespace

std::expected<HttpRequest, HttpReadError> http_read_request(tcp::socket& socket, const HttpLimits& limits) {
  // One deadline covers the whole request, not each read, so trickled bytes do not extend it.
  DeadlineStream stream(socket, Clock::now() + limits.deadline);
  boost::beast::flat_buffer buffer;
  http::request_parser<http::string_body> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
  parser.body_limit(limits.body_bytes);
  error_code ec;
  http::read(stream, buffer, parser, ec);
  if (ec) {
    if (ec == http::error::header_limit) return std::unexpected(HttpReadError{"431 Request Header Fields Too Large", ec.message()});
    if (ec == http::error::body_limit) return std::unexpected(HttpReadError{"413 Content Too Large", ec.message()});
    // The peer stalled or left, or the socket failed, before a whole request came, so the error
    // carries no status line. What remains is input the parser rejected, which gets 400.
    if (ec == boost::asio::error::timed_out || ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec.category() == boost::asio::error::get_system_category() || ec == boost::asio::error::eof) {
      return std::unexpected(HttpReadError{std::nullopt, ec.message()});
    }
    return std::unexpected(HttpReadError{"400 Bad Request", ec.message()});
  }
  auto& message = parser.get();
  HttpRequest request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  // The version is one number, so 11 splits into 1 and 1 and prints as HTTP/1.1. The header lines
  // below are likewise rebuilt from parsed fields with ": " between name and value, and need not
  // match the received bytes exactly.
  request.head_lines.push_back(fmt::format("{} {} HTTP/{}.{}", request.method, request.target,
                                           message.version() / 10, message.version() % 10));
  for (const auto& field : message) {
    request.head_lines.push_back(fmt::format("{}: {}", std::string_view(field.name_string()),
                                             std::string_view(field.value())));
  }
  request.body = std::move(message.body());
  return request;
}

// The status goes into the first line as given, so it must hold both code and reason, such as "400
// Bad Request". No body sends a length of 0 and no content type, while an empty body is still
// labelled JSON.
error_code http_respond(tcp::socket& socket, std::string_view status, std::optional<std::string_view> body) {
  std::string answer;
  if (body) {
    answer = fmt::format(
        "HTTP/1.1 {}\r\nContent-Type: application/json\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
        "Connection: close\r\n\r\n{}",
        status, body->size(), *body);
  } else {
    answer = fmt::format("HTTP/1.1 {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status);
  }
  DeadlineStream stream(socket, Clock::now() + kWriteLimit);
  error_code ec;
  boost::asio::write(stream, boost::asio::buffer(answer), ec);
  if (ec) return ec;
  // Ending only the sending side tells the client the answer is complete while this side can still
  // read.
  socket.shutdown(tcp::socket::shutdown_send, ec);
  if (ec) return ec;

  // Closing with unread input would make the kernel reset the connection and the client might lose
  // the answer; read what is still coming, within bounds.
  char sink[16 * 1024];
  std::size_t drained = 0;
  const auto drain_end = Clock::now() + kDrainLimit;
  while (drained < kDrainMax) {
    // The idle wait is cut at the end of the drain: 1800 ms in, the read gets the remaining 200 ms
    // and not the full 500.
    stream.set_deadline(std::min(Clock::now() + kDrainIdle, drain_end));
    error_code read_error;
    auto got = stream.read_some(boost::asio::buffer(sink, std::min(sizeof sink, kDrainMax - drained)), read_error);
    if (read_error || got == 0) break;
    drained += got;
  }
  // How the drain ended is not reported, because the answer had already been written in full.
  return {};
}

std::optional<std::string> http_header_value(std::span<const std::string> head_lines, std::string_view name) {
  // The first entry is the request line, which a colon in its target could make look like a
  // header. The size check also keeps subspan(1) from being called on an empty span. Of duplicate
  // headers the first one wins.
  if (head_lines.size() < 2) return std::nullopt;
  for (const auto& line : head_lines.subspan(1)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (!ascii_iequal(trim_ascii_space(std::string_view(line).substr(0, colon)), name)) continue;
    return std::string(trim_ascii_space(std::string_view(line).substr(colon + 1)));
  }
  return std::nullopt;
}

bool http_host_is_loopback(std::uint16_t port, std::string host) {
  // The whole text must match, port included: "localhost" alone, another port or another letter
  // case is refused.
  return host == fmt::format("127.0.0.1:{}", port) || host == fmt::format("localhost:{}", port);
}

std::optional<std::string> http_bearer_token(std::string value) {
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme is matched with its exact case and one space, so "bearer abc" gives nothing.
  // Further spaces are trimmed, and a value with only spaces after the scheme yields an empty
  // string, not nullopt.
  if (!std::string_view(value).starts_with(kScheme)) return std::nullopt;
  return std::string(trim_ascii_space(std::string_view(value).substr(kScheme.size())));
}

std::optional<std::uint64_t> http_content_length(std::string_view text) {
  // One leading plus is accepted, so "+12" gives 12, but "+", "++1" and "-1" fail the digit check
  // below. A number too large for 64 bits is caught by from_chars and also gives nullopt.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

bool holds_whole_head(std::string_view bytes) {
  // Leading line breaks are skipped first; otherwise a blank line sent ahead of the request, as in
  // "\r\n\r\nGET", would pass for the end of a head.
  auto start = bytes.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return false;
  bytes.remove_prefix(start);
  return bytes.find("\n\n") != std::string_view::npos || bytes.find("\n\r\n") != std::string_view::npos;
}

}  // namespace

// True means that reading can begin: a whole head is there, max_bytes have come, or the peer
// stopped sending partway. It is false when the peer ended without sending anything, on a socket
// error, or when the limit runs out.
bool wait_for_request_head(int fd, std::size_t max_bytes, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::string peeked(max_bytes, '\0');
  bool ready = false;
  std::optional<std::size_t> seen;  // what the last look found, once poll said there was more
  while (true) {
    ssize_t got = ::recv(fd, peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) break;
    if (got < 0 && errno != EAGAIN && errno != EINTR) break;
    auto have = static_cast<std::size_t>(std::max<ssize_t>(got, 0));
    // Readable without more bytes: the peer ended its side after part of a head, which the
    // server's reading answers as it does any short request.
    if (have == max_bytes || have == seen || holds_whole_head(std::string_view(peeked.data(), have))) {
      ready = true;
      break;
    }
    // Wake only when more than what was seen has arrived, so a trickle costs one look per packet.
    int more = static_cast<int>(have + 1);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &more, sizeof more);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    int polled = ::poll(&entry, 1, static_cast<int>(left));
    if (polled < 0 && errno != EINTR) break;
    // Only a poll that reported readiness makes an unchanged count mean the end of input. After a
    // timeout or a signal the value is cleared, so finding the same bytes again proves nothing.
    seen = polled > 0 ? std::optional(have) : std::nullopt;
  }
  // The raised threshold would stay on the socket and keep a later reader waiting for bytes that
  // may not come, so every way out of the loop restores it to 1.
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
  return ready;
}

}  // namespace zuvo::loopback
