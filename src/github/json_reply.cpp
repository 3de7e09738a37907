/*
 * Parses a reply body after checking its nesting depth, and turns parser exceptions into error
 * text so that malformed JSON does not throw.
 */
#include "github/json_reply.hpp"

#include "common/json_depth.hpp"

namespace zuvo::github {

std::expected<nlohmann::json, std::string> parse_json_body(std::string_view body) {
  if (!json_depth_within(body)) return std::unexpected(json_too_deep("the answer").detail());
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace zuvo::github
