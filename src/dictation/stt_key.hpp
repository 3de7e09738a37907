// The user's speech-to-text key in the credential store: set, replaced or removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::dictation {

// The key trimmed, or InvalidInput "an API key has no spaces" when white space or a control
// character is left inside; none when nothing is left.
Result<std::optional<std::string>> checked_stt_key(std::string_view key);

// Stores the checked key, or removes the stored one for none, blank or empty text.
Status set_stt_key(const std::optional<std::string>& key);

}  // namespace zuvo::dictation
