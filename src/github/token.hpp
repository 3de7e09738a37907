// What the GitHub client says of its token; the token itself is kept by the credential store.
#pragma once

#include <string_view>

#include "db/github_token.hpp"

namespace zuvo::github {

inline constexpr std::string_view kNotConnected = "GitHub is not connected";

}  // namespace zuvo::github
