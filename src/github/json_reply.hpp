// Reading a reply body as JSON; a body that is not JSON gives the reader's own description.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::github {

std::expected<nlohmann::json, std::string> parse_json_body(std::string_view body);

}  // namespace zuvo::github
