#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zuvo::bridge {

// "%XX" escapes turned into bytes; nullopt for a malformed escape. "+" stays "+" (paths, not forms).
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace zuvo::bridge
