// Extensions' secrets in the credential store, one set of keys per extension, stored under
// "ext/<id in lower case>/<key>" and chunked when long.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/command_error.hpp"

namespace zuvo::exthost {

inline constexpr std::size_t kExtensionIdMax = 200;
inline constexpr std::size_t kSecretKeyMax = 200;  // characters

// "ext/{id}/{key}". The id is 1 to 200 bytes of ASCII letters, digits, ".", "_" and "-"; the key 1
// to 200 characters without a control character, and not ending in "#" and digits, which would
// name another key's chunk. Otherwise InvalidInput "invalid secret name".
Result<std::string> extension_secret_name(std::string_view extension_id, std::string_view key);

// The stored text; none when nothing is stored or a chunk is missing.
Result<std::optional<std::string>> read_extension_secret(std::string_view extension_id, std::string_view key);
// Replaces the previous value; InvalidInput "the secret is too large" past 64 chunks.
Status store_extension_secret(std::string_view extension_id, std::string_view key, std::string_view value);
// Removes the value and its chunks; nothing stored is no error.
Status delete_extension_secret(std::string_view extension_id, std::string_view key);

}  // namespace zuvo::exthost
