// The GitHub access token in the credential store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::github {

inline constexpr std::string_view kTokenName = "github-token";
inline constexpr std::string_view kNotConnected = "GitHub is not connected";

// The stored token; none for a failed read, a missing entry or an empty value.
std::optional<std::string> stored_token();

}  // namespace zuvo::github
