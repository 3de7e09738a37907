// The GitHub access token in the credential store, shared by the GitHub client and git's push and
// pull.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo {

inline constexpr std::string_view kGitHubTokenName = "github-token";

// The stored token; none for a failed read, a missing entry or an empty value.
std::optional<std::string> stored_github_token();

}  // namespace zuvo
