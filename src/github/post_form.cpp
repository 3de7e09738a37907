/*
 * Sends form fields to a path on GitHub's web host and sorts the outcome in a fixed order: no
 * answer, an error status, an unreadable body, then the body as JSON.
 */
#include "github/post_form.hpp"

#include "common/utf8.hpp"
#include "github/api_get.hpp"
#include "github/endpoints.hpp"
#include "github/http_client.hpp"
#include "github/json_reply.hpp"

namespace zuvo::github {

namespace {

// The first 160 characters (not bytes) of a body that reads as UTF-8; else the empty text.
std::string body_excerpt(const std::string& body) {
  if (!is_valid_utf8(body)) return {};
  std::string out;
  auto points = code_points(body);
  // Counting code points keeps the cut from splitting a character: 200 two-byte characters give
  // 160 of them, 320 bytes.
  for (std::size_t i = 0; i < points.size() && i < 160; ++i) append_utf8(out, points[i]);
  return out;
}

}  // namespace

std::expected<nlohmann::json, std::string> github_post_form(std::string_view path, const FormFields& fields) {
  HttpRequest request{.method = "POST", .url = web_base() + std::string(path), .body = form_encode(fields)};
  // Without this accept header GitHub's sign-in endpoints answer form-encoded text, which the JSON
  // reader would refuse.
  request.headers = {
      {"accept", "application/json"},
      {"user-agent", "ZUVOFORGE"},
      {"content-type", "application/x-www-form-urlencoded"},
  };
  HttpReply reply = http_send(request);
  if (reply.status == 0) return std::unexpected(std::string(kUnreachable));
  if (reply.status >= 400) {
    // Tested before body_error alone, so the status is still reported when the body could not be
    // read; the excerpt is then empty.
    return std::unexpected("GitHub answered " + std::to_string(reply.status) + ": " +
                           (reply.body_error ? std::string() : body_excerpt(reply.body)));
  }
  if (reply.body_error) return std::unexpected(*reply.body_error);
  return parse_json_body(reply.body);
}

}  // namespace zuvo::github
