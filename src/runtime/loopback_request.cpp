/*
 * Parses the request line and makes the checks a handler runs on its caller and on the body
 * length. A failed check answers nothing itself: it returns a Refusal, which the handler passes to
 * refuse(). caller_token() also marks the connection's ticket as passed, while body_length()
 * changes nothing and reads no body.
 */
#include "runtime/loopback_request.hpp"

#include <algorithm>

#include "runtime/loopback_http.hpp"

namespace zuvo::loopback {

namespace {

constexpr std::string_view kForbidden = "403 Forbidden";
constexpr std::string_view kUnauthorized = "401 Unauthorized";
constexpr std::string_view kLengthRequired = "411 Length Required";
constexpr std::string_view kTooLarge = "413 Content Too Large";

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

// Without a '?' find() gives npos and substr() the whole target. The view points into `target`, so
// it must not outlive the head.
std::string_view RequestHead::path() const {
  std::string_view whole = target;
  return whole.substr(0, whole.find('?'));
}

std::optional<std::string> RequestHead::header(std::string_view name) const { return http_header_value(lines, name); }

std::optional<RequestHead> request_head_parse(std::vector<std::string> lines) {
  if (lines.empty()) return std::nullopt;
  std::string_view line = lines.front();
  auto first_space = line.find(' ');
  auto last_space = line.rfind(' ');
  // Equal positions mean a single space, so no room for three parts. "GET /a?b HTTP/1.1" has
  // spaces at 3 and 8: the method is "GET", the last word "HTTP/1.1" and the target "/a?b".
  if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
  auto method = line.substr(0, first_space);
  if (method.empty() || !std::ranges::all_of(method, is_token_char)) return std::nullopt;
  if (!line.substr(last_space + 1).starts_with("HTTP/")) return std::nullopt;
  auto rest = line.substr(first_space + 1);
  RequestHead head;
  // Method and target are copied, because the views point into `lines`, which the head takes over
  // last.
  head.method = std::string(method);
  head.target = std::string(rest.substr(0, rest.find(' ')));
  head.lines = std::move(lines);
  return head;
}

std::expected<std::string, Refusal> LoopbackRequest::caller_token() {
  auto host = head_.header("host");
  if (!host || !http_host_is_loopback(port_, std::move(*host))) return std::unexpected(Refusal{kForbidden});
  // The header's presence is enough to refuse, whatever its value.
  if (head_.header("origin")) return std::unexpected(Refusal{kForbidden});
  auto authorization = head_.header("authorization");
  auto token = authorization ? http_bearer_token(std::move(*authorization)) : std::nullopt;
  if (!token || token->empty() || !token_valid_(*token)) return std::unexpected(Refusal{kUnauthorized});
  // The ticket passes only after the token is accepted, so a caller without a valid one stays
  // among those that can be closed to make room.
  if (!connection_.ticket.pass()) return std::unexpected(Refusal{});  // closed to make room meanwhile
  return std::move(*token);
}

std::expected<std::uint64_t, Refusal> LoopbackRequest::body_length(std::uint64_t max_bytes) const {
  // Checked before Content-Length, because the reader takes a body by its announced length and
  // does not decode a transfer coding.
  if (head_.header("transfer-encoding")) return std::unexpected(Refusal{kLengthRequired});
  auto text = head_.header("content-length");
  auto length = text ? http_content_length(*text) : std::nullopt;
  if (!length) return std::unexpected(Refusal{kLengthRequired});
  // A length equal to the cap passes.
  if (*length > max_bytes) return std::unexpected(Refusal{kTooLarge});
  return *length;
}

void LoopbackRequest::respond(std::string_view status, std::optional<std::string_view> body) {
  http_respond(connection_.socket, status, body);
}

void LoopbackRequest::refuse(const Refusal& refusal) {
  if (refusal.status) respond(*refusal.status);
}

}  // namespace zuvo::loopback
