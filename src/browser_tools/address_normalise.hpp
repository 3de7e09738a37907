// What an agent gives browser_navigate, read into the address the pane opens: http and https as
// written, a bare port or a local host over http, a name with a dot over https.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zuvo::browser_tools {

// The address to open from the agent's "url" text, or the sentence that refuses it.
std::expected<std::string, std::string> page_url_normalise(std::string_view url);

}  // namespace zuvo::browser_tools
