// The key rules of the settings commands, checked before the database is touched.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_error.hpp"

namespace zuvo {

// A user setting key: 1 to 200 bytes of ASCII letters, digits and @ $ - . / [ ] _.
Status setting_key_check(std::string_view key);

// A preference key: 1 to 400 characters, none of them a control character.
Status pref_key_check(std::string_view key);

// `text` in double quotes with quotes, backslashes and control characters escaped, as error
// messages show a key that may hold anything.
std::string quoted_text(std::string_view text);

}  // namespace zuvo
