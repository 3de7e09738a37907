// The rules every composer text and pane target pass before anything is stored or typed.
#pragma once

#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::composer {

inline constexpr std::size_t kMessageLimit = 12000;

// Line ends made LF, trimmed, not empty, at most 12000 code points, no control characters but
// tab and line feed. The result is what is stored and typed.
Result<std::string> validate_message_text(std::string_view text);
// 1 to 100 of ASCII letters, digits, "-" and "_".
Status validate_target(std::string_view target);

}  // namespace zuvo::composer
