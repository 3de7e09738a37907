// The key rules of the settings commands, checked before the database is touched.
#pragma once

#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo {

// A user setting key: 1 to 200 bytes of ASCII letters, digits and @ $ - . / [ ] _.
Status setting_key_check(std::string_view key);

// A preference key: 1 to 400 characters, none of them a control character.
Status pref_key_check(std::string_view key);

}  // namespace zuvo
