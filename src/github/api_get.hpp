// github_api_get: the one reader of GitHub's REST API. One authenticated GET to the API host; the
// JSON answer, or a short message for the user that each caller wraps in an error of its choice.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zuvo::github {

inline constexpr std::string_view kUnreachable = "GitHub cannot be reached";
inline constexpr std::string_view kTokenRefused = "GitHub no longer accepts this connection. Connect again.";

// `path` begins with "/" and may carry a query.
std::expected<nlohmann::json, std::string> github_api_get(std::string_view path, std::string_view token);

}  // namespace zuvo::github
