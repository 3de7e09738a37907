// Where GitHub's two hosts are reached. Tests point them at a fake through ZUVO_GITHUB_API_URL and
// ZUVO_GITHUB_WEB_URL, read on every request; only an https address, or plain http on the loopback
// names, is taken, so a stray variable never sends the token over the network in the clear.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::github {

inline constexpr std::string_view kApiBase = "https://api.github.com";
inline constexpr std::string_view kWebBase = "https://github.com";

// The override without trailing "/", or none when it is unset, blank or not an accepted address.
std::optional<std::string> accepted_base_override(std::string_view value);

// The base addresses in force for this request (the override, else GitHub's own).
std::string api_base();
std::string web_base();

}  // namespace zuvo::github
