// The credential store: secrets (tokens, API keys, tool servers' secret variables and headers,
// extensions' secrets) live in the Secret Service of the signed-in user, never in the database. A
// secret's name becomes the item's full name "<prefix>/<name>". Calls block until the keyring answers,
// at most a few seconds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo {

inline constexpr std::size_t kCredentialNameMax = 300;
inline constexpr std::size_t kCredentialValueMax = 2560;

// ZUVO_CREDENTIAL_PREFIX when set and not blank (unchanged), else "ZUVOFORGE"; read on every call.
std::string credential_prefix();
// "<prefix>/<name>": the attribute that finds the secret's item.
std::string credential_target(std::string_view name);

// The name must be 1 to 300 bytes without a control character (U+0000-U+001F, U+007F-U+009F); the
// value at most 2560 bytes. The name is tested first.
Status credential_check(std::string_view name, std::size_t value_length);

// Creates or replaces the secret; a failed save leaves an earlier value as it was.
Status credential_save(std::string_view name, std::string_view value);
// The secret as text (bytes that are not UTF-8 become U+FFFD); none when it was never saved.
Result<std::optional<std::string>> credential_read(std::string_view name);
// Removes the secret; one that does not exist counts as removed.
Status credential_delete(std::string_view name);

}  // namespace zuvo
