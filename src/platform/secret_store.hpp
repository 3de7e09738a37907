// Secrets on the freedesktop Secret Service (gnome-keyring, KeePassXC, ...) through libsecret. One
// item per secret, found by the attribute "target" (the caller's full name for it), stored in the
// default collection. Every call is bounded in time and never prompts: a locked or missing keyring is
// reported, not waited on. Failures come back as a short reason in plain words.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zuvo::platform {

using SecretResult = std::expected<void, std::string>;

// Creates or replaces the item of `target`.
SecretResult secret_store(std::string_view target, std::string_view value);
// The item's bytes as stored; none when no item has that target.
std::expected<std::optional<std::string>, std::string> secret_lookup(std::string_view target);
// Deletes every item of `target`; none existing is success.
SecretResult secret_clear(std::string_view target);

}  // namespace zuvo::platform
