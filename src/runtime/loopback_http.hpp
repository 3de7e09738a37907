// Shared parts of the small HTTP/1.1 servers on 127.0.0.1: listening, the checks of who sends a
// request (Host, bearer token, Content-Length), the bounded answer, and the wait for a whole head.
// The servers themselves are handlers on loopback_post_server.hpp, which reads each head with
// loopback_reader.hpp; http_read_request, a whole-request reader on Beast, serves references that
// measure or test these parts without a server around them.
//
// Every socket operation here is bounded by a deadline, so a slow or silent client cannot hold the
// server's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/boost.hpp"

namespace zuvo::loopback {

using tcp = boost::asio::ip::tcp;

// Opens `acceptor` on 127.0.0.1 at a port the system picks and listens; the port, or the system's
// error text.
std::expected<std::uint16_t, std::string> listen_on_loopback(tcp::acceptor& acceptor);

struct HttpLimits {
  std::size_t header_bytes = 16 * 1024;  // request line and header fields together
  std::size_t body_bytes = 1024 * 1024;
  std::chrono::milliseconds deadline{5000};  // for the whole request, however slowly it arrives
};

struct HttpRequest {
  std::string method;
  std::string target;
  // The request line first, then one "Name: value" line per header field, in order.
  std::vector<std::string> head_lines;
  std::string body;
};

struct HttpReadError {
  // The answer the server should give, or none when it should just close (the client went away or
  // was too slow).
  std::optional<std::string_view> status;
  std::string reason;
};

// Reads one request: "431 Request Header Fields Too Large" when the head exceeds its cap, "413
// Content Too Large" for a body (announced or sent) over its cap, "400 Bad Request" for what does not
// parse; no status for a time-out or a closed connection.
std::expected<HttpRequest, HttpReadError> http_read_request(tcp::socket& socket, const HttpLimits& limits = {});

// Writes the whole answer (with a body: JSON with Content-Type, Content-Length, Cache-Control:
// no-store and Connection: close; without: only Content-Length: 0 and Connection: close), shuts the
// sending side, then drains what the client still sends (at most 1 MiB, 500 ms without data, 2 s in all) so the
// close does not reset the answer away. Reports the first failure of the write, shutdown or drain set-up.
boost::system::error_code http_respond(tcp::socket& socket, std::string_view status,
                                       std::optional<std::string_view> body = std::nullopt);

// The trimmed value of the first header line whose trimmed name equals `name` (ASCII case folded);
// the first line (the request line) is skipped.
std::optional<std::string> http_header_value(std::span<const std::string> head_lines, std::string_view name);

// True exactly for "127.0.0.1:<port>" or "localhost:<port>", byte for byte.
bool http_host_is_loopback(std::uint16_t port, std::string host);

// The trimmed rest after exactly "Bearer "; may be empty.
std::optional<std::string> http_bearer_token(std::string value);

// An unsigned 64-bit decimal number with an optional leading plus sign and nothing else.
std::optional<std::uint64_t> http_content_length(std::string_view text);

// Waits until the kernel holds a whole request head for the socket `fd` without reading anything:
// after any blank lines that lead it, lines up to an empty one ("\n\n" or "\n\r\n"); or `max_bytes`
// bytes, or a head the peer ended early, both of which the server's own reading then refuses.
// False when the peer closes without a byte, on an error, or when `limit` passes first: a silent
// or trickling client holds no thread for longer than that.
bool wait_for_request_head(int fd, std::size_t max_bytes, std::chrono::milliseconds limit);

}  // namespace zuvo::loopback
