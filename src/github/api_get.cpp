/*
 * Sends one GET with the bearer token and turns the reply into parsed JSON or a short message.
 */
#include "github/api_get.hpp"

#include "github/endpoints.hpp"
#include "github/http_client.hpp"
#include "github/json_reply.hpp"

namespace zuvo::github {

std::expected<nlohmann::json, std::string> github_api_get(std::string_view path, std::string_view token) {
  HttpRequest request{.method = "GET", .url = api_base() + std::string(path)};
  request.headers = {
      {"authorization", "Bearer " + std::string(token)},
      {"accept", "application/vnd.github+json"},
      {"user-agent", "ZUVOFORGE"},
      {"x-github-api-version", "2022-11-28"},
  };
  HttpReply reply = http_send(request);
  // The order matters: status 0 means no answer came, 401 needs its own text before the general
  // test for 400 and up, and a body cut short is refused before parsing.
  if (reply.status == 0) return std::unexpected(std::string(kUnreachable));
  if (reply.status == 401) return std::unexpected(std::string(kTokenRefused));
  if (reply.status >= 400) return std::unexpected("GitHub answered " + std::to_string(reply.status));
  if (reply.body_error) return std::unexpected(*reply.body_error);
  return parse_json_body(reply.body);
}

}  // namespace zuvo::github
