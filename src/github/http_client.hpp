// One blocking HTTP exchange on libcurl for GitHub's hosts: a fresh handle per request, no proxy
// (the environment's proxy variables are ignored), no redirect followed (the bearer token never
// reaches another host), http and https only, and one overall time-out for connecting, sending and
// reading. Headers go out in the caller's order; nothing is logged.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvo::github {

inline constexpr std::chrono::seconds kRequestTimeout{20};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // POST: sent as application/x-www-form-urlencoded
  std::chrono::milliseconds timeout = kRequestTimeout;
};

struct HttpReply {
  // 0 when no status arrived (no connection, no name, TLS failure, time-out before the status).
  long status = 0;
  std::string body;
  // Set when a status arrived but the body could not be read to its end.
  std::optional<std::string> body_error;
};

HttpReply http_send(const HttpRequest& request);

// Form-URL-encodes the fields in the given order.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace zuvo::github
