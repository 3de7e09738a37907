// One request on a loopback POST server, as its handler sees it: the head already read, the checks
// every such server makes on its caller (Host, Origin, bearer token) and on the body's length, and
// the answer. A handler runs its checks in its own order and answers once; one that returns
// without answering closes the connection silently.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/loopback_listener.hpp"
#include "runtime/loopback_reader.hpp"

namespace zuvo::loopback {

struct RequestHead {
  std::string method;
  std::string target;
  // The request line first, then the header lines, each as received without its line end.
  std::vector<std::string> lines;

  // The target up to its query.
  std::string_view path() const;
  // The trimmed value of the first header of that name (ASCII case folded).
  std::optional<std::string> header(std::string_view name) const;
};

// The request line "<method> <target> <version>", split at single spaces: the method a token of
// the HTTP grammar, the last word beginning "HTTP/", the target the second word (empty when two
// spaces follow the method). None for what is not a request line.
std::optional<RequestHead> request_head_parse(std::vector<std::string> lines);

// A check's verdict against the request: the status to answer, or none to close without one.
struct Refusal {
  std::optional<std::string_view> status;
};

// Decides whether a bearer token belongs to a caller of this server.
using TokenCheck = std::function<bool(std::string_view token)>;

class LoopbackRequest {
 public:
  LoopbackRequest(LoopbackConnection& connection, RequestReader& reader, RequestHead head, std::uint16_t port,
                  const TokenCheck& token_valid)
      : connection_(connection), reader_(reader), head_(std::move(head)), port_(port), token_valid_(token_valid) {}

  const RequestHead& head() const { return head_; }

  // The caller is a program on this machine with a token: a Host of exactly this server, no
  // Origin (no page), a non-empty bearer token the server's check accepts. On success the
  // connection has proved itself and is no longer closed to make room for others.
  std::expected<std::string, Refusal> caller_token();

  // The announced body length, at most `max_bytes`: no Transfer-Encoding and a plain decimal
  // Content-Length ("411 Length Required" otherwise), "413 Content Too Large" above the cap.
  std::expected<std::uint64_t, Refusal> body_length(std::uint64_t max_bytes) const;

  // Exactly `length` body bytes; none when the connection ends early or a read fails.
  std::optional<std::string> read_body(std::uint64_t length) { return reader_.read_body(length); }
  // Reads and drops `length` body bytes; false when fewer came.
  bool discard_body(std::uint64_t length) { return reader_.discard(length) == length; }

  // The answer (loopback_http.hpp's http_respond); a refusal without a status answers nothing.
  void respond(std::string_view status, std::optional<std::string_view> body = std::nullopt);
  void refuse(const Refusal& refusal);

  // For a server that writes its answers itself.
  boost::asio::ip::tcp::socket& socket() { return connection_.socket; }

 private:
  LoopbackConnection& connection_;
  RequestReader& reader_;
  RequestHead head_;
  std::uint16_t port_;
  const TokenCheck& token_valid_;
};

}  // namespace zuvo::loopback
