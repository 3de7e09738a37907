#include "github/json_reply.hpp"

namespace zuvo::github {

std::expected<nlohmann::json, std::string> parse_json_body(std::string_view body) {
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace zuvo::github
