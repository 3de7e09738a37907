// github_post_form: one form POST to GitHub's web host, as the device sign-in makes them.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuvo::github {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The reply as JSON, or "GitHub cannot be reached", "GitHub answered {status}: {first 160
// characters of the body}", or the JSON reader's description.
std::expected<nlohmann::json, std::string> github_post_form(std::string_view path, const FormFields& fields);

}  // namespace zuvo::github
